// The macro library: named macro files in the macro folder, listed, saved, loaded and
// deleted from the macro panel. Nothing here reports an error; a failed step leaves the
// window as it was.
#include <optional>
#include <string>
#include <vector>

#include "automation/clock_text.h"
#include "core/atomic_file.h"
#include "core/paths.h"
#include "core/varnoll.h"
#include "recorder/macro_file.h"
#include "ui/build.h"

namespace fs = std::filesystem;

void Varnoll::refresh_macro_list() {
  if (macro_combo.empty()) return;  // not built
  std::vector<std::string> names;
  try {
    names = macro_names_in(MACRO_DIR);
  } catch (...) {
    // A folder that cannot be listed shows no names; start-up must not fail over it.
    names.clear();
  }
  tk::Words values;
  for (std::string& name : names) values.emplace_back(std::move(name));
  root.configure(macro_combo, {"-values", ui::list_of(root, values)});
}

std::string Varnoll::_safe_name(const std::string& name) { return safe_macro_name(name); }

void Varnoll::save_macro() {
  std::vector<MacroEvent> events;
  {
    std::lock_guard<std::mutex> hold(macro_events_lock);
    events = macro_events;
  }
  if (events.empty()) return;

  std::string name = _safe_name(v_macro_name.get());
  if (name.empty()) {
    std::string hms;
    for (char c : local_time_texts(wall_clock()).clock)
      if (c != ':') hms += c;
    name = "makro_" + hms;
  }
  std::optional<fs::path> file = macro_file_in(MACRO_DIR, name);
  if (!file) return;
  // Key strokes may hold passwords: the folder and new files are the user's alone.
  if (!create_owner_only_folder(MACRO_DIR)) return;
  // A file the loader would refuse is not written: the macro that was there stays.
  const std::string bytes = format_macro_file(events);
  if (bytes.size() > MACRO_FILE_MAX_BYTES) return;
  // Written beside the old file and renamed over it: a failed save keeps the macro that
  // was there.
  if (!write_file_replacing(*file, bytes, NewFile::owner_only)) return;

  v_macro_name.set(name);
  refresh_macro_list();
  v_macro_sel.set(name);
  macro_status("m_saved");
}

void Varnoll::load_macro() {
  const std::string name = v_macro_sel.get();
  if (name.empty()) return;
  std::optional<fs::path> file = macro_file_in(MACRO_DIR, name);
  if (!file) return;
  std::optional<std::string> bytes = read_file_capped(*file, MACRO_FILE_MAX_BYTES);
  if (!bytes) return;
  std::optional<std::vector<MacroEvent>> events = parse_macro_file(*bytes);
  if (!events) return;
  {
    std::lock_guard<std::mutex> hold(macro_events_lock);
    macro_events.swap(*events);
  }
  events.reset();  // the old macro goes outside the lock: freeing a long one takes time
  v_macro_name.set(name);
  refresh_macro_status();
}

void Varnoll::delete_macro() {
  const std::string name = v_macro_sel.get();
  if (name.empty()) return;
  if (std::optional<fs::path> file = macro_file_in(MACRO_DIR, name)) {
    std::error_code ec;
    // remove() would also take an empty folder of that name; only a file is a macro.
    if (!fs::is_directory(fs::symlink_status(*file, ec))) fs::remove(*file, ec);
  }
  v_macro_sel.set("");
  refresh_macro_list();
}
