// How the click settings, as typed, become the values a click run works with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/win32.h"

// One interval field as a number: every "," becomes "." first ("1,5" is 1.5, "1,000" is
// 1.0); a text that cannot be read gives `d`.
double interval_field(std::string_view text, double d = 0.0);

// The click interval in seconds from its four parts: at least 0.001, possibly infinite. A
// sum that is not a number, or not above 0.001, gives 0.001.
double interval_from_parts(double h, double m, double s, double ms);

// The fixed click position: only when `pos` is exactly "fix" and both coordinates read as
// whole numbers (cut toward zero, no commas) within the signed 32-bit range.
std::optional<POINT> fixed_position(std::string_view pos, std::string_view x,
                                    std::string_view y);

// The click limit, cut toward zero; 0 when it cannot be read. Limits beyond the count's
// range are held as the largest count, which no run ever reaches.
long long click_limit(std::string_view text);
