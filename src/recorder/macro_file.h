// Macro files: their names in the macro folder, their byte form and their reading rules.
// Free of Tk; the library methods of Varnoll (library.cpp) move values between these and
// the window.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/macro.h"

// A file larger than this is not read. A recording with movements grows by about 5 KB a
// second, so this holds many hours of it.
inline constexpr std::size_t MACRO_FILE_MAX_BYTES = std::size_t{256} << 20;
// Deeper nesting than this anywhere in the file makes it unreadable (ours have 3 levels).
inline constexpr int MACRO_FILE_MAX_DEPTH = 64;

// ---- Names and paths

// The longest name a save uses: with ".json" its file name is 255 bytes, the most that
// common file systems take.
inline constexpr std::size_t MACRO_NAME_MAX_BYTES = 250;

// A typed name cleaned for use as a file name: only the letters A-Z and a-z, the digits,
// space and "-_.()" are kept, and of them no more than MACRO_NAME_MAX_BYTES; then spaces at
// both ends are removed. A name of full stops alone gives
// "" (its file would be listed under another name), and a Windows device name (CON, PRN,
// AUX, NUL, COM0-9, LPT0-9, in any case, also before a full stop, as in "nul.x") gets a
// "_" in front, since its file would be the device itself.
std::string safe_macro_name(std::string_view typed);

// Whether Windows reads `name` as a device rather than a file (see safe_macro_name).
bool is_reserved_device_name(std::string_view name);

// The file of the macro `name` in `dir`: dir / (name + ".json"). None for a name that is
// empty, a device name, or holds a separator, a colon or a control character: whatever
// chose the name, its file stays a plain entry of `dir`.
std::optional<std::filesystem::path> macro_file_path(const std::filesystem::path& dir,
                                                     std::string_view name);

// The file that Save, Load and Delete use for the macro `name`, the one its list entry
// stands for: for a name of full stops and ".json" (".json", "..json"), the entry of that
// very name when there is one; otherwise macro_file_path.
std::optional<std::filesystem::path> macro_file_in(const std::filesystem::path& dir,
                                                   std::string_view name);

// The macro name that a folder entry stands for: the entry name less its ".json" (exact
// case), or none. An entry whose part before ".json" is full stops alone, such as ".json",
// keeps its whole name.
std::optional<std::string> macro_name_of(std::string_view file_name);

// The macro names of the entries of `dir` (files and folders, not searched further), sorted
// by code point; empty when `dir` is no folder or cannot be listed. Only entries that
// macro_file_in finds again by their name are listed, so no two entries share a name and
// each stands for its own file.
std::vector<std::string> macro_names_in(const std::filesystem::path& dir);

// ---- Byte form

// The file's bytes for `events`: {"events": [...]} on one line of pure ASCII, ", " and
// ": " between items, each event's members in the order of its kind (t, k, a, b, x, y for a
// mouse event; t, k, vk, down for a key event), no line end after the closing brace.
std::string format_macro_file(const std::vector<MacroEvent>& events);

// A time as the shortest decimal that reads back as the same double: with a point and at
// least one digit after it from 1e-4 up to 1e16, otherwise with an exponent of at least
// two digits and its sign (5e-05, 1e+16).
std::string format_event_time(double t);

// The events of a file's bytes; none when the file is not usable: empty, too large, with a
// byte-order mark, not UTF-8, not exactly one JSON document, nested deeper than
// MACRO_FILE_MAX_DEPTH, no object at the top, or a member "events" that is no list.
// Without "events" the macro is empty. Of the entries, those up to the first that a replay
// cannot carry out are kept, and that one and all after it are dropped: the replay would
// end there. An entry is carried out when it is an object with a number `t` and a `k`;
// with `k` "m" it needs the texts `a` and `b` and screen coordinates `x` and `y` (whole
// numbers, or fractions cut toward zero, or texts spelling whole numbers, in the signed
// 32-bit range); with any other `k` an integer `vk` and a boolean `down`. A number beyond
// the range of a double (1e309) is no number for this; a \u escape of a surrogate without
// its partner reads as U+FFFD. Members beyond those of the kind are not kept.
std::optional<std::vector<MacroEvent>> parse_macro_file(std::string_view bytes);
