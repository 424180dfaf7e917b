// The text table: every text of the window that changes with the language.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One language's texts, in table order.
using TextTable = std::vector<std::pair<std::string_view, std::string_view>>;

// "de", "en", "es" in this order, each with the same 60 keys in the same order. Fixed after
// start-up, so any thread may read it. Only `m_ready` ("{n}") and `hint` ("{k1}", "{k2}",
// "{k3}") hold placeholders; the caller fills them in.
extern const std::vector<std::pair<std::string_view, TextTable>> LANG;

// The text of `key` in language `lang`, or nullptr when either is not in the table.
// Exact comparison, case included.
const std::string_view* lang_text(std::string_view lang, std::string_view key);

// True for exactly "de", "en", "es".
bool is_language(std::string_view lang);
