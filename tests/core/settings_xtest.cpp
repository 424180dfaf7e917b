// The settings file through the application object: what a start with a given file leaves
// in the variables and writes at the next save, and how often _sync_hotkey ran meanwhile.
// Each start runs in a child process of its own: Tk and the application exist once per
// process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/paths.h"
#include "core/varnoll.h"
#include "support/program.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What one start reported.
struct Start {
  int runs = -1;  // of _sync_hotkey during construction
  std::string names[3];
  int vks[3] = {};
  std::string lang;
  bool file_before_save = false;
  std::string saved;  // the file after save_settings; "<none>" when there is none
};

using Extra = std::function<void(Varnoll&)>;

// Starts the application with SETTINGS_FILE at `settings` in a child process, then runs
// `before_save`, saves and reports.
Start start_with(const fs::path& settings, const Extra& before_save = {}) {
  testsupport::ensure_display();
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    json out;
    SETTINGS_FILE = settings;
    std::unique_ptr<tk::Root> root = tk::Root::create();
    if (!root) _exit(3);
    auto* app = new Varnoll(*root);  // never destroyed: its workers may still read it
    out["runs"] = app->sync_hotkey_runs;
    out["names"] = {app->v_hotkey.get(), app->v_hotkey_rec.get(), app->v_hotkey_play.get()};
    out["vks"] = {app->_hotkey_vk.load(), app->_hotkey_rec_vk.load(),
                  app->_hotkey_play_vk.load()};
    out["lang"] = app->lang;
    out["file_before_save"] = fs::exists(settings);
    if (before_save) before_save(*app);
    app->save_settings();
    std::error_code ec;
    out["saved"] = fs::is_regular_file(settings, ec) ? slurp(settings) : "<none>";
    const std::string text = out.dump(-1, ' ', false, json::error_handler_t::replace);
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  Start s;
  if (text.empty()) return s;
  json in = json::parse(text);
  s.runs = in["runs"];
  for (int i = 0; i < 3; ++i) {
    s.names[i] = in["names"][i];
    s.vks[i] = in["vks"][i];
  }
  s.lang = in["lang"];
  s.file_before_save = in["file_before_save"];
  s.saved = in["saved"];
  return s;
}

// The bytes a save writes: the defaults, with `changes` given as the JSON text of the value.
std::string file_of(const std::map<std::string, std::string>& changes = {}) {
  const std::pair<const char*, const char*> lines[] = {
      {"lang", "\"de\""},       {"h", "\"0\""},           {"m", "\"0\""},
      {"s", "\"0\""},           {"ms", "\"100\""},        {"button", "\"left\""},
      {"pos", "\"cur\""},       {"x", "\"0\""},           {"y", "\"0\""},
      {"limit_on", "false"},    {"limit_n", "\"100\""},   {"sched_on", "false"},
      {"sched_time", "\"12:00\""}, {"hotkey", "\"F6\""},  {"rec_moves", "true"},
      {"reps", "\"1\""},        {"loop", "false"},        {"topmost", "true"},
      {"hotkey_rec", "\"F7\""}, {"hotkey_play", "\"F8\""},
  };
  std::string out = "{";
  const char* sep = "\r\n";
  for (const auto& [key, value] : lines) {
    auto changed = changes.find(key);
    out += sep + std::string("  \"") + key + "\": " +
           (changed == changes.end() ? value : changed->second);
    sep = ",\r\n";
  }
  return out + "\r\n}";
}

struct Case {
  const char* name;
  std::optional<std::string> file;  // none: no file at all
  std::map<std::string, std::string> saved_changes;
  int runs;
};

}  // namespace

TEST(SettingsAtStartup, EachFileGivesTheseVariablesAndThisNextSave) {
  const Case cases[] = {
      {"no file", std::nullopt, {}, 1},
      {"empty object", "{}", {}, 4},
      {"lang en only", R"({"lang": "en"})", {{"lang", "\"en\""}}, 4},
      {"lang fr", R"({"lang": "fr"})", {}, 4},
      {"lang DE", R"({"lang": "DE"})", {}, 4},
      {"lang 1", R"({"lang": 1})", {}, 4},
      {"switches read as Tk reads them",
       R"({"limit_on": "yes", "sched_on": "True", "rec_moves": 0, "loop": 1,
           "topmost": "abc", "sched_time": "25:99"})",
       {{"limit_on", "true"}, {"sched_on", "true"}, {"rec_moves", "false"},
        {"loop", "true"}, {"sched_time", "\"25:99\""}},
       4},
      {"switches not usable",
       R"({"limit_on": "maybe", "sched_on": 1.5, "loop": "", "rec_moves": "off",
           "topmost": "o"})",
       {{"rec_moves", "false"}},
       4},
      {"numbers as text", R"({"h": 5, "m": -3, "s": 1.5, "ms": "1,5", "limit_n": 1e2})",
       {{"h", "\"5\""}, {"m", "\"-3\""}, {"s", "\"1.5\""}, {"ms", "\"1,5\""},
        {"limit_n", "\"1e2\""}},
       4},
      {"texts of the wrong kind", R"({"reps": true, "ms": null, "x": [1], "y": {"a": 1}})",
       {}, 4},
      {"non-ASCII", R"({"sched_time": "ä", "button": "日本 \"x\"", "pos": "a\u0001\nb"})",
       {{"sched_time", "\"ä\""}, {"button", R"("日本 \"x\"")"}, {"pos", R"("a\u0001\nb")"}},
       4},
      {"byte-order mark", "\xEF\xBB\xBF{\"lang\": \"en\"}", {}, 1},
      {"list", R"([{"lang": "en"}])", {}, 1},
      {"empty file", "", {}, 1},
      {"not JSON", R"({"lang": "en",})", {}, 1},
      {"not UTF-8", "{\"lang\": \"en\", \"h\": \"\xE4\"}", {}, 1},
      {"deeply nested", "{\"lang\": \"en\", \"x\": " + std::string(100000, '[') + "}", {}, 1},
      {"huge", "{\"lang\": \"en\", \"h\": \"" + std::string(2 << 20, '1') + "\"}", {}, 1},
      // Well-formed, with a value no key can use: only that key falls back.
      {"a number no double holds", R"({"lang": "en", "ms": 1e309, "h": "2"})",
       {{"lang", "\"en\""}, {"h", "\"2\""}}, 4},
      {"a surrogate without its partner", R"({"sched_time": "\ud83d", "reps": "3"})",
       {{"sched_time", "\"\xEF\xBF\xBD\""}, {"reps", "\"3\""}}, 4},
      {"duplicate keys", R"({"lang": "en", "h": "1", "h": "2"})",
       {{"lang", "\"en\""}, {"h", "\"2\""}}, 4},
      // Hotkeys: each loaded name's write and each write of a resolution runs _sync_hotkey
      // once, and the constructor runs it once more.
      // Two of these resolutions write the very variable whose notification started them:
      // those writes count too.
      {"all F7", R"({"hotkey": "F7", "hotkey_rec": "F7", "hotkey_play": "F7"})",
       {{"hotkey", "\"F7\""}, {"hotkey_rec", "\"F8\""}, {"hotkey_play", "\"F9\""}}, 8},
      {"F13 F6 F8", R"({"hotkey": "F13", "hotkey_rec": "F6", "hotkey_play": "F8"})", {}, 6},
      {"F8 F6 F7", R"({"hotkey": "F8", "hotkey_rec": "F6", "hotkey_play": "F7"})",
       {{"hotkey", "\"F8\""}, {"hotkey_rec", "\"F6\""}, {"hotkey_play", "\"F7\""}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "einstellungen.json";
    if (c.file) put(file, *c.file);
    const Start s = start_with(file);
    EXPECT_EQ(s.runs, c.runs);
    EXPECT_EQ(s.saved, file_of(c.saved_changes));
    EXPECT_EQ(s.file_before_save, c.file.has_value()) << "loading must not create or remove it";
    auto lang = c.saved_changes.find("lang");
    EXPECT_EQ(s.lang, lang == c.saved_changes.end() ? "de" : lang->second.substr(1, 2));
  }
}

TEST(SettingsAtStartup, VirtualKeysFollowTheFinalNames) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "einstellungen.json";
  const Start none = start_with(file);
  EXPECT_EQ(none.names[0] + none.names[1] + none.names[2], "F6F7F8");
  EXPECT_EQ(none.vks[0] * 1000000 + none.vks[1] * 1000 + none.vks[2], 117118119);

  put(file, R"({"hotkey": "F7", "hotkey_rec": "F7", "hotkey_play": "F7"})");
  const Start all_f7 = start_with(file);
  EXPECT_EQ(all_f7.names[0] + all_f7.names[1] + all_f7.names[2], "F7F8F9");
  EXPECT_EQ(all_f7.vks[0] * 1000000 + all_f7.vks[1] * 1000 + all_f7.vks[2], 118119120);
}

TEST(SettingsAtStartup, AFailedSaveIsSilentAndKeepsTheOldFile) {
  testsupport::TempDir dir;
  // The program folder cannot hold files: its place is taken by a regular file.
  const fs::path blocker = dir.path() / "Varnoll";
  put(blocker, "x");
  const Start blocked = start_with(blocker / "einstellungen.json");
  EXPECT_EQ(blocked.saved, "<none>");
  EXPECT_EQ(slurp(blocker), "x");

  // A full disk, made by a file size limit that holds for root too: the write fails
  // part-way, and the file of the last run must survive whole.
  const fs::path file = dir.path() / "einstellungen.json";
  const std::string old = file_of({{"lang", "\"en\""}, {"h", "\"3\""}});
  put(file, old);
  const Start full = start_with(file, [](Varnoll& app) {
    app.v_h.set(std::string(4000, '9'));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(full.lang, "en");
  EXPECT_EQ(full.saved, old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2) << "a temporary was left";
}

TEST(SettingsAtStartup, WhatASaveWritesTheNextStartLoads) {
  // About 1.1 MB pasted into the schedule time: that field falls back, the others stay.
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "einstellungen.json";
  const std::string kept = file_of({{"lang", "\"en\""}, {"reps", "\"3\""}});
  const Start pasted = start_with(file, [](Varnoll& app) {
    app.lang = "en";
    app.v_reps.set("3");
    app.v_sched_time.set(std::string(1100000, '1'));
  });
  EXPECT_EQ(pasted.saved, kept);
  const Start next = start_with(file);
  EXPECT_EQ(next.lang, "en");
  EXPECT_EQ(next.saved, kept);
}

TEST(SettingsAtStartup, AReadOnlyFileStaysAsItWas) {
  // As an unprivileged user: root may open any file for writing, a user may not.
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "einstellungen.json";
  const std::string old = file_of({{"lang", "\"es\""}});
  put(file, old);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  constexpr uid_t NOBODY = 65534;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.path().c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
  }
  const Start s = start_with(file, [](Varnoll& app) {
    app.lang = "de";
    if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(5);
  });
  EXPECT_EQ(s.lang, "es");
  EXPECT_EQ(s.saved, old);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "a temporary was left";
}
