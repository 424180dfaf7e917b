// What the fuzz targets check of every input, shared with the test that replays their seeds
// and the inputs they once failed on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "recorder/macro_file.h"

namespace fuzz {

// "" when a settings file keeps its meaning through a save: the record read from `bytes`,
// saved and read again, is the same record. Otherwise what went wrong.
inline std::string settings_round_trip(std::string_view bytes) {
  const std::optional<SettingsRecord> first = parse_settings(bytes);
  if (!first) return "";
  const std::string saved = format_settings(*first);
  const std::optional<SettingsRecord> again = parse_settings(saved);
  if (!again) return "the saved record cannot be read:\n" + saved;
  if (*again != *first) return "the saved record reads back as another one:\n" + saved;
  return "";
}

inline bool same_event(const MacroEvent& a, const MacroEvent& b) {
  return a.t == b.t && a.kind == b.kind && a.a == b.a && a.b == b.b && a.x == b.x &&
         a.y == b.y && a.vk == b.vk && a.down == b.down;
}

// "" when a macro file keeps its meaning through a save: the saved text is pure ASCII and
// reads back as the same events. Otherwise what went wrong.
inline std::string macro_round_trip(std::string_view bytes) {
  const std::optional<std::vector<MacroEvent>> first = parse_macro_file(bytes);
  if (!first) return "";
  const std::string saved = format_macro_file(*first);
  for (char c : saved)
    if (static_cast<unsigned char>(c) >= 0x80) return "the saved text is not ASCII:\n" + saved;
  const std::optional<std::vector<MacroEvent>> again = parse_macro_file(saved);
  if (!again) return "the saved macro cannot be read:\n" + saved;
  if (again->size() != first->size())
    return "the saved macro reads back with " + std::to_string(again->size()) + " of " +
           std::to_string(first->size()) + " events:\n" + saved;
  for (std::size_t i = 0; i < first->size(); ++i)
    if (!same_event((*again)[i], (*first)[i]))
      return "event " + std::to_string(i) + " reads back changed:\n" + saved;
  return "";
}

}  // namespace fuzz
