// The macro library on the real window: save, list, load and delete through the panel's
// buttons, in a macro folder of the test's own.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/paths.h"
#include "recorder/macro_file.h"
#include "support/program.h"
#include "ui/ui_fixture.h"

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// The window is built with the macro folder pointing at a place that does not exist, so
// that the start-up listing can be seen to leave it so.
struct StartUp {
  std::unique_ptr<testsupport::TempDir> tmp;
  fs::path dir;
  bool folder_made = true;
  std::string listed = "<not built>";
};

StartUp& start_up() {
  static StartUp s;
  return s;
}

class BuildWithMissingFolder : public testing::Environment {
 public:
  void SetUp() override {
    StartUp& s = start_up();
    s.tmp = std::make_unique<testsupport::TempDir>("varnoll-library");
    s.dir = s.tmp->path() / "program" / "makros";
    MACRO_DIR = s.dir;
    app();
    s.folder_made = fs::exists(s.tmp->path() / "program");
    s.listed = opt(app().macro_combo, "-values");
  }
};
const auto* const environment = testing::AddGlobalTestEnvironment(new BuildWithMissingFolder);

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<MacroEvent> current() {
  std::lock_guard<std::mutex> hold(app().macro_events_lock);
  return app().macro_events;
}

void set_current(std::vector<MacroEvent> events) {
  std::lock_guard<std::mutex> hold(app().macro_events_lock);
  app().macro_events = std::move(events);
}

std::string status() { return opt(app().macro_status_lbl, "-text"); }
std::vector<std::string> listed() { return words_of(opt(app().macro_combo, "-values")); }

void press(const std::string& button) { eval({button, "invoke"}); }

const std::vector<MacroEvent> TWO = {MacroEvent::mouse(0.512, "down", "L", 640, -20),
                                     MacroEvent::key(1.0, 65, true)};
const std::string TWO_BYTES =
    R"({"events": [{"t": 0.512, "k": "m", "a": "down", "b": "L", "x": 640, "y": -20}, )"
    R"({"t": 1.0, "k": "k", "vk": 65, "down": true}]})";

// Each test gets a fresh macro folder, not yet made, two levels below a temporary folder.
class Library : public testing::Test {
 protected:
  void SetUp() override {
    app().set_lang("en");
    tmp_ = std::make_unique<testsupport::TempDir>("varnoll-library");
    MACRO_DIR = tmp_->path() / "program" / "makros";
    set_current({});
    app().v_macro_name.set("");
    app().v_macro_sel.set("");
    app().refresh_macro_status();
    app().refresh_macro_list();
  }
  void TearDown() override {
    set_current({});
    app().v_macro_name.set("");
    app().v_macro_sel.set("");
    MACRO_DIR = start_up().dir;
    app().refresh_macro_list();
    app().set_lang("de");
  }
  const fs::path& tmp() const { return tmp_->path(); }
  fs::path file(const std::string& name) const {
    return MACRO_DIR / fs::path(std::u8string(name.begin(), name.end()) + u8".json");
  }
  // A save of `events` under the typed `name`, as the user makes it.
  void save_as(const std::string& name, std::vector<MacroEvent> events = TWO) {
    set_current(std::move(events));
    app().v_macro_name.set(name);
    press(app().btn_save);
  }

 private:
  std::unique_ptr<testsupport::TempDir> tmp_;
};

}  // namespace

TEST(LibraryStartUp, ListsAnAbsentFolderAsEmptyAndDoesNotMakeIt) {
  EXPECT_FALSE(start_up().folder_made);
  EXPECT_EQ(start_up().listed, "");
  EXPECT_EQ(app().v_macro_sel.get(), "");
}

TEST_F(Library, SaveWritesTheCleanedNameAndShowsIt) {
  save_as("  L\xC3\xB6we: run/2 ");
  EXPECT_TRUE(fs::is_directory(MACRO_DIR));  // made with its missing parent
  EXPECT_EQ(slurp(file("Lwe run2")), TWO_BYTES);
  EXPECT_EQ(std::distance(fs::directory_iterator(MACRO_DIR), fs::directory_iterator()), 1);
  EXPECT_EQ(app().v_macro_name.get(), "Lwe run2");
  EXPECT_EQ(app().v_macro_sel.get(), "Lwe run2");
  EXPECT_EQ(listed(), std::vector<std::string>{"Lwe run2"});
  EXPECT_EQ(eval({app().macro_combo, "get"}), "Lwe run2");
  EXPECT_EQ(status(), text("en", "m_saved"));
  EXPECT_EQ(current().size(), 2u);  // the macro itself stays

  // The same name again overwrites without a question.
  save_as("my macro (2)", {MacroEvent::key(0.25, 13, false)});
  save_as("Lwe run2", {MacroEvent::key(0.25, 13, false)});
  EXPECT_EQ(slurp(file("Lwe run2")),
            R"({"events": [{"t": 0.25, "k": "k", "vk": 13, "down": false}]})");
  EXPECT_EQ(listed(), (std::vector<std::string>{"Lwe run2", "my macro (2)"}));
  // Saved at other times, the status line goes back to the macro's state when refreshed.
  app().refresh_macro_status();
  EXPECT_EQ(status(), "Macro ready (1 steps)");
}

TEST_F(Library, SavingAnEmptyMacroDoesNothing) {
  app().v_macro_name.set("x");
  app().macro_status("m_recording");
  press(app().btn_save);
  EXPECT_FALSE(fs::exists(tmp() / "program"));
  EXPECT_EQ(app().v_macro_name.get(), "x");
  EXPECT_EQ(app().v_macro_sel.get(), "");
  EXPECT_EQ(status(), text("en", "m_recording"));
}

TEST_F(Library, AnUnnamedSaveIsNamedAfterTheLocalTime) {
  const char* tz = std::getenv("TZ");
  const std::string saved_tz = tz ? tz : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  auto clock = app().wall_clock;
  app().wall_clock = [] { return 1700000000.75; };  // 22:13:20 UTC
  for (const char* typed : {"", "   ", "\xC3\xA4\xC3\xB6\xC3\xBC", "::/"}) {
    save_as(typed);
    EXPECT_EQ(app().v_macro_name.get(), "makro_221320") << typed;
    EXPECT_EQ(app().v_macro_sel.get(), "makro_221320") << typed;
  }
  app().wall_clock = clock;
  if (tz)
    setenv("TZ", saved_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  // Saves within one second share the file: the last one is there.
  EXPECT_EQ(listed(), std::vector<std::string>{"makro_221320"});
  EXPECT_EQ(slurp(file("makro_221320")), TWO_BYTES);
}

TEST_F(Library, TheListShowsTheFolderInCodePointOrder) {
  fs::create_directories(MACRO_DIR);
  for (const char* entry : {"B.json", "a.json", "C.JSON", "notes.txt", "x.json.bak",
                            "plan.old.json", ".json", "_x.json", "\xC3\x9C" "bung.json",
                            "a {b} c.json", "x y.json"})
    put(MACRO_DIR / fs::path(std::u8string(reinterpret_cast<const char8_t*>(entry))), "{}");
  app().v_macro_sel.set("chosen");
  app().refresh_macro_list();
  EXPECT_EQ(listed(), (std::vector<std::string>{".json", "B", "_x", "a", "a {b} c",
                                                "plan.old", "x y", "\xC3\x9C" "bung"}));
  EXPECT_EQ(app().v_macro_sel.get(), "chosen");  // the list leaves the choice alone

  // Gone, or a file in its place: the list empties.
  fs::remove_all(MACRO_DIR);
  app().refresh_macro_list();
  EXPECT_TRUE(listed().empty());
  put(MACRO_DIR, "not a folder");
  app().refresh_macro_list();
  EXPECT_TRUE(listed().empty());
}

TEST_F(Library, LoadMakesTheChosenMacroTheCurrentOne) {
  fs::create_directories(MACRO_DIR);
  put(file("three"),
      "{\n \"events\": [{\"t\": 0.5, \"k\": \"m\", \"a\": \"move\", \"b\": \"\", \"x\": -5, "
      "\"y\": 7}, {\"t\": 0.75, \"k\": \"k\", \"vk\": 32, \"down\": true},\n"
      "{\"t\": 0.875, \"k\": \"k\", \"vk\": 32, \"down\": false}]\n}\n");
  put(file("other"), "{}");
  app().refresh_macro_list();
  eval({app().macro_combo, "set", "three"});
  ASSERT_EQ(app().v_macro_sel.get(), "three");
  app().v_macro_name.set("typed");
  press(app().btn_load);
  const std::vector<MacroEvent> got = current();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, 'm');
  EXPECT_EQ(got[0].a, "move");
  EXPECT_EQ(got[0].x, -5);
  EXPECT_EQ(got[2].t, 0.875);
  EXPECT_FALSE(got[2].down);
  EXPECT_EQ(app().v_macro_name.get(), "three");
  EXPECT_EQ(app().v_macro_sel.get(), "three");
  EXPECT_EQ(listed(), (std::vector<std::string>{"other", "three"}));
  EXPECT_EQ(status(), "Macro ready (3 steps)");

  // An object without "events" is an empty macro.
  eval({app().macro_combo, "set", "other"});
  press(app().btn_load);
  EXPECT_TRUE(current().empty());
  EXPECT_EQ(app().v_macro_name.get(), "other");
  EXPECT_EQ(status(), text("en", "m_idle"));
}

TEST_F(Library, SavedMacrosLoadBackTheSame) {
  std::vector<MacroEvent> events;
  double t = 0.0;
  for (int i = 0; i < 500; ++i) {
    t += 0.015 + i * 1e-7;
    events.push_back(i % 3 ? MacroEvent::mouse(t, i % 2 ? "down" : "move", i % 2 ? "R" : "",
                                               i * 7 - 1700, 3 - i)
                           : MacroEvent::key(t, i % 256, i % 2 == 0));
  }
  save_as("round trip", events);
  set_current({});
  press(app().btn_load);
  const std::vector<MacroEvent> got = current();
  ASSERT_EQ(got.size(), events.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].t, events[i].t) << i;
    EXPECT_EQ(format_macro_file({got[i]}), format_macro_file({events[i]})) << i;
  }
}

TEST_F(Library, AFailedLoadChangesNothing) {
  fs::create_directories(MACRO_DIR);
  const std::pair<const char*, std::string> files[] = {
      {"list", "[]"},
      {"empty", ""},
      {"cut", "{\"events\": ["},
      {"bom", "\xEF\xBB\xBF{\"events\": []}"},
      {"latin1", "{\"events\": [], \"n\": \"L\xF6we\"}"},
      {"not a list", "{\"events\": {}}"},
  };
  for (const auto& [name, bytes] : files) put(file(name), bytes);
  fs::create_directories(file("a folder"));
  set_current(TWO);
  app().v_macro_name.set("keep");
  app().macro_status("m_saved");
  for (const char* name : {"list", "empty", "cut", "bom", "latin1", "not a list", "a folder",
                           "missing"}) {
    app().v_macro_sel.set(name);
    press(app().btn_load);
    EXPECT_EQ(current().size(), 2u) << name;
    EXPECT_EQ(app().v_macro_name.get(), "keep") << name;
    EXPECT_EQ(status(), text("en", "m_saved")) << name;
    EXPECT_EQ(app().v_macro_sel.get(), name);
  }
  // With nothing chosen nothing is read.
  app().v_macro_sel.set("");
  press(app().btn_load);
  EXPECT_EQ(app().v_macro_name.get(), "keep");
}

TEST_F(Library, DeleteRemovesTheChosenFileAndClearsTheChoice) {
  save_as("first");
  save_as("second");
  ASSERT_EQ(listed(), (std::vector<std::string>{"first", "second"}));
  app().v_macro_name.set("typed");
  app().macro_status("m_saved");
  app().v_macro_sel.set("first");
  press(app().btn_del);
  EXPECT_FALSE(fs::exists(file("first")));
  EXPECT_TRUE(fs::exists(file("second")));
  EXPECT_EQ(app().v_macro_sel.get(), "");
  EXPECT_EQ(listed(), std::vector<std::string>{"second"});
  // The current macro, the name and the status line stay.
  EXPECT_EQ(current().size(), 2u);
  EXPECT_EQ(app().v_macro_name.get(), "typed");
  EXPECT_EQ(status(), text("en", "m_saved"));

  // Removed from outside: loading changes nothing, deleting clears the choice and the list.
  app().v_macro_sel.set("second");
  fs::remove(file("second"));
  set_current({});
  press(app().btn_load);
  EXPECT_EQ(app().v_macro_name.get(), "typed");
  press(app().btn_del);
  EXPECT_EQ(app().v_macro_sel.get(), "");
  EXPECT_TRUE(listed().empty());

  // Nothing chosen: nothing removed, the list not refreshed.
  put(file("third"), "{}");
  press(app().btn_del);
  EXPECT_TRUE(fs::exists(file("third")));
  EXPECT_TRUE(listed().empty());

  // A folder of a macro's name is no macro file and stays.
  fs::create_directories(file("folder"));
  app().v_macro_sel.set("folder");
  press(app().btn_del);
  EXPECT_TRUE(fs::is_directory(file("folder")));
  EXPECT_EQ(app().v_macro_sel.get(), "");
  EXPECT_EQ(listed(), (std::vector<std::string>{"folder", "third"}));
}

TEST_F(Library, AFailedSaveChangesNothing) {
  // A file stands where the folder should be.
  fs::create_directories(MACRO_DIR.parent_path());
  put(MACRO_DIR, "in the way");
  app().v_macro_sel.set("before");
  app().macro_status("m_idle");
  save_as("blocked");
  EXPECT_EQ(slurp(MACRO_DIR), "in the way");
  EXPECT_EQ(app().v_macro_name.get(), "blocked");  // as typed, not replaced
  EXPECT_EQ(app().v_macro_sel.get(), "before");
  EXPECT_EQ(status(), text("en", "m_idle"));
  fs::remove(MACRO_DIR);

  // The file cannot be written: a folder has its name. An earlier macro stays whole.
  save_as("kept");
  fs::create_directories(file("taken") / "inside");
  app().v_macro_sel.set("kept");
  app().macro_status("m_idle");
  save_as("  taken ");
  EXPECT_TRUE(fs::is_directory(file("taken") / "inside"));
  EXPECT_EQ(app().v_macro_name.get(), "  taken ");
  EXPECT_EQ(app().v_macro_sel.get(), "kept");
  EXPECT_EQ(status(), text("en", "m_idle"));
  EXPECT_EQ(listed(), std::vector<std::string>{"kept"});  // not refreshed
  EXPECT_EQ(std::distance(fs::directory_iterator(MACRO_DIR), fs::directory_iterator()), 2);
  EXPECT_EQ(slurp(file("kept")), TWO_BYTES);
}

TEST_F(Library, NoNameReachesOutsideTheFolder) {
  fs::create_directories(MACRO_DIR);
  const fs::path victim = tmp() / "program" / "victim.json";
  put(victim, TWO_BYTES);
  // Typed names are cleaned into plain names inside the folder.
  for (const char* typed : {"../victim", "..\\victim", "/tmp/victim", "C:victim", "NUL", "con.x"})
    save_as(typed, {MacroEvent::key(9.0, 1, true)});
  EXPECT_EQ(slurp(victim), TWO_BYTES);
  EXPECT_EQ(listed(), (std::vector<std::string>{"..victim", "Cvictim", "_NUL", "_con.x",
                                                "tmpvictim"}));
  // A choice set from outside the list (any Tcl code can write the variable) is refused.
  set_current({});
  const std::string outside[] = {"../victim", "..\\victim",
                                 (tmp() / "program" / "victim").string(), "NUL"};
  for (const std::string& sel : outside) {
    app().v_macro_sel.set(sel);
    press(app().btn_load);
    EXPECT_TRUE(current().empty()) << sel;
    app().v_macro_sel.set(sel);
    press(app().btn_del);
    EXPECT_EQ(app().v_macro_sel.get(), "");
  }
  EXPECT_EQ(slurp(victim), TWO_BYTES);
}

// The dots-only files of the folder: Load and Delete act on the file behind the entry, a
// save under the typed name ".json" goes into the file listed as ".json", and an entry
// never shows twice.
TEST_F(Library, DotsOnlyEntriesLoadSaveAndDeleteTheirOwnFile) {
  fs::create_directories(MACRO_DIR);
  auto macro_of = [](int vk) { return format_macro_file({MacroEvent::key(0.5, vk, true)}); };
  put(MACRO_DIR / ".json", macro_of(1));
  put(MACRO_DIR / "..json", macro_of(2));
  app().refresh_macro_list();
  ASSERT_EQ(listed(), (std::vector<std::string>{"..json", ".json"}));
  auto load = [](const char* entry) {
    app().v_macro_sel.set(entry);
    press(app().btn_load);
    const std::vector<MacroEvent> got = current();
    return got.size() == 1 ? got[0].vk : -1;
  };
  EXPECT_EQ(load(".json"), 1);
  EXPECT_EQ(load("..json"), 2);

  save_as(".json");
  EXPECT_EQ(slurp(MACRO_DIR / ".json"), TWO_BYTES);
  EXPECT_FALSE(fs::exists(MACRO_DIR / ".json.json"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"..json", ".json"}));
  EXPECT_EQ(app().v_macro_sel.get(), ".json");

  // One from elsewhere that would show as a second ".json" is left out while ".json" is
  // there, and takes its place once it is deleted.
  put(MACRO_DIR / ".json.json", macro_of(3));
  app().refresh_macro_list();
  EXPECT_EQ(listed(), (std::vector<std::string>{"..json", ".json"}));
  app().v_macro_sel.set(".json");
  press(app().btn_del);
  EXPECT_FALSE(fs::exists(MACRO_DIR / ".json"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"..json", ".json"}));
  EXPECT_EQ(load(".json"), 3);
  app().v_macro_sel.set(".json");
  press(app().btn_del);
  app().v_macro_sel.set("..json");
  press(app().btn_del);
  EXPECT_TRUE(fs::is_empty(MACRO_DIR));
  EXPECT_TRUE(listed().empty());

  // With no ".json" file the typed name saves as ".json.json", listed once as ".json".
  save_as(".json");
  EXPECT_EQ(slurp(MACRO_DIR / ".json.json"), TWO_BYTES);
  EXPECT_EQ(listed(), std::vector<std::string>{".json"});
  set_current({});
  app().v_macro_sel.set(".json");
  press(app().btn_load);
  EXPECT_EQ(current().size(), 2u);
}

// Entries that Load and Delete could not find by their caption are not listed: names that
// are no valid UTF-8 (two of them would even show alike) and names that Windows refuses,
// which the program does not use on any platform.
TEST_F(Library, EntriesThatCannotBeUsedAreNotListed) {
  fs::create_directories(MACRO_DIR);
  for (const char* entry : {"L\xF6we.json", "\xFC.json", "\xFD.json", "a:b.json", "con.json",
                            "nul.x.json", "back\\slash.json", "tab\there.json", "ok.json"})
    put(MACRO_DIR / entry, TWO_BYTES);
  app().refresh_macro_list();
  EXPECT_EQ(listed(), std::vector<std::string>{"ok"});
  app().v_macro_sel.set("ok");
  press(app().btn_load);
  EXPECT_EQ(current().size(), 2u);
}

