// The settings file without Tk: its bytes, its reading rules, and a write that fails safely.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/settings.h"

#ifdef _WIN32
#include "win32/win32.h"
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif

namespace fs = std::filesystem;

namespace {

SettingsRecord defaults_with(const SettingsRecord& changes = {}) {
  SettingsRecord record;
  for (const SettingKey& key : SETTINGS_KEYS) record.emplace_back(key.key, key.fallback);
  for (const auto& [key, value] : changes)
    for (auto& entry : record)
      if (entry.first == key) entry.second = value;
  return record;
}

// What a file gives for the value of one key.
std::string loaded(const std::string& key, const std::string& json_value) {
  std::optional<SettingsRecord> record = parse_settings("{\"" + key + "\": " + json_value + "}");
  if (!record) return "<unreadable file>";
  for (const auto& [k, v] : *record)
    if (k == key) return v;
  return "<missing>";
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("varnoll-settings-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path_), {}));
  }

 private:
  fs::path path_;
};

}  // namespace

TEST(SettingsFormat, DefaultsAreTwentyTwoCrlfLinesWithNoEndAfterTheBrace) {
  const std::string expected =
      "{\r\n"
      "  \"lang\": \"de\",\r\n"
      "  \"h\": \"0\",\r\n"
      "  \"m\": \"0\",\r\n"
      "  \"s\": \"0\",\r\n"
      "  \"ms\": \"100\",\r\n"
      "  \"button\": \"left\",\r\n"
      "  \"pos\": \"cur\",\r\n"
      "  \"x\": \"0\",\r\n"
      "  \"y\": \"0\",\r\n"
      "  \"limit_on\": false,\r\n"
      "  \"limit_n\": \"100\",\r\n"
      "  \"sched_on\": false,\r\n"
      "  \"sched_time\": \"12:00\",\r\n"
      "  \"hotkey\": \"F6\",\r\n"
      "  \"rec_moves\": true,\r\n"
      "  \"reps\": \"1\",\r\n"
      "  \"loop\": false,\r\n"
      "  \"topmost\": true,\r\n"
      "  \"hotkey_rec\": \"F7\",\r\n"
      "  \"hotkey_play\": \"F8\"\r\n"
      "}";
  EXPECT_EQ(format_settings(defaults_with()), expected);
}

TEST(SettingsFormat, TextsTakeOnlyJsonsEscapesAndStayUtf8) {
  struct Case {
    std::string text, written;
  };
  const Case cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"/\x7f", "\"/\x7f\""},
      {"ä€😀", "\"ä€😀\""},
      // Tcl's own forms of NUL and of a character beyond U+FFFF become standard UTF-8, so a
      // file of ours never fails the reader's UTF-8 check.
      {"\xC0\x80", R"("\u0000")"},
      {"\xED\xA0\xBD\xED\xB8\x80", "\"😀\""},
      {"\xED\xA0\xBDx", "\"\xEF\xBF\xBDx\""},
      {"\xFF\xC3", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    const std::string file = format_settings({{"sched_time", c.text}});
    EXPECT_EQ(file, "{\r\n  \"sched_time\": " + c.written + "\r\n}") << c.text;
    std::optional<SettingsRecord> back = parse_settings(file);
    ASSERT_TRUE(back) << c.text;
  }
}

TEST(SettingsFormat, SwitchesAreBareWordsAndTextsRoundTrip) {
  const SettingsRecord record = defaults_with({{"limit_on", "true"},
                                               {"rec_moves", "false"},
                                               {"lang", "es"},
                                               {"h", "1,5"},
                                               {"button", "a \"b\"\r\n\tc\\"},
                                               {"sched_time", "ü 12:00"}});
  const std::string file = format_settings(record);
  EXPECT_NE(file.find("  \"limit_on\": true,\r\n"), std::string::npos);
  EXPECT_NE(file.find("  \"rec_moves\": false,\r\n"), std::string::npos);
  EXPECT_EQ(parse_settings(file), record);
}

TEST(SettingsRead, TkBooleans) {
  struct Case {
    std::string text;
    std::optional<bool> value;
  };
  const Case cases[] = {
      {"1", true},    {"true", true},    {"yes", true},  {"on", true},   {"TRUE", true},
      {"True", true}, {"t", true},       {"tr", true},   {"Y", true},    {"yE", true},
      {"On", true},   {"0", false},      {"false", false}, {"no", false}, {"off", false},
      {"F", false},   {"fAl", false},    {"n", false},   {"of", false},  {"OFF", false},
      {"o", std::nullopt},     {"", std::nullopt},       {"maybe", std::nullopt},
      {"2", std::nullopt},     {"10", std::nullopt},     {"truex", std::nullopt},
      {" true", std::nullopt}, {"onn", std::nullopt},    {"yes ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_tk_boolean(c.text), c.value) << '"' << c.text << '"';
}

TEST(SettingsRead, EachKeyTakesWhatItCanUseAndItsDefaultOtherwise) {
  struct Case {
    std::string key, json, value;
  };
  const Case cases[] = {
      // lang: exactly one of the three codes.
      {"lang", R"("en")", "en"},
      {"lang", R"("es")", "es"},
      {"lang", R"("fr")", "de"},
      {"lang", R"("DE")", "de"},
      {"lang", R"("en ")", "de"},
      {"lang", "1", "de"},
      {"lang", "null", "de"},
      // texts: strings as they are, numbers as their text.
      {"h", R"("abc")", "abc"},
      {"h", R"("")", ""},
      {"h", "5", "5"},
      {"h", "-3", "-3"},
      {"h", "1.5", "1.5"},
      {"h", "-0", "0"},
      {"h", "1e2", "1e2"},
      {"h", "1.50", "1.50"},
      {"h", "18446744073709551615", "18446744073709551615"},
      {"h", "123456789012345678901234567890", "123456789012345678901234567890"},
      {"sched_time", R"("\u00e4")", "ä"},
      {"sched_time", R"("\ud83d\ude00")", "😀"},
      {"reps", R"("\u0000")", std::string(1, '\0')},
      // texts never take a boolean, null, a list or an object: the default stays.
      {"ms", "true", "100"},
      {"ms", "false", "100"},
      {"ms", "null", "100"},
      {"ms", "[\"5\"]", "100"},
      {"ms", "{\"a\": \"5\"}", "100"},
      {"hotkey", "[]", "F6"},
      // switches.
      {"limit_on", "true", "true"},
      {"limit_on", R"("yes")", "true"},
      {"limit_on", R"("True")", "true"},
      {"limit_on", R"("T")", "true"},
      {"limit_on", "1", "true"},
      {"limit_on", "-7", "true"},
      {"limit_on", "123456789012345678901234567890", "true"},
      {"limit_on", "0", "false"},
      {"limit_on", "-0", "false"},
      {"limit_on", R"("off")", "false"},
      {"limit_on", R"("n")", "false"},
      {"limit_on", R"("maybe")", "false"},
      {"limit_on", R"("o")", "false"},
      {"limit_on", R"("")", "false"},
      {"limit_on", "1.5", "false"},
      {"limit_on", "1.0", "false"},
      {"limit_on", "1e0", "false"},
      {"limit_on", "null", "false"},
      {"limit_on", "[true]", "false"},
      {"limit_on", "{}", "false"},
      {"topmost", R"("abc")", "true"},
      {"topmost", "1.5", "true"},
      {"topmost", R"("0")", "false"},
      {"rec_moves", "false", "false"},
      {"rec_moves", "null", "true"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(loaded(c.key, c.json), c.value) << c.key << ": " << c.json;
}

TEST(SettingsRead, MissingAndForeignKeysGiveTheDefaults) {
  EXPECT_EQ(parse_settings("{}"), defaults_with());
  EXPECT_EQ(parse_settings(" \r\n\t{ \"other\": [1, {\"h\": \"9\"}], \"H\": \"7\" }\r\n"),
            defaults_with());
  // Only the top level counts: a key inside a nested value is not ours.
  EXPECT_EQ(parse_settings(R"({"x": {"h": "5", "lang": "en"}})"), defaults_with());
}

TEST(SettingsRead, OfEqualKeysTheLastCounts) {
  EXPECT_EQ(parse_settings(R"({"h": "1", "h": "2"})"), defaults_with({{"h", "2"}}));
  // The last one counts even when it cannot be used.
  EXPECT_EQ(parse_settings(R"({"h": "1", "h": null})"), defaults_with());
  EXPECT_EQ(parse_settings(R"({"limit_on": true, "limit_on": "maybe"})"), defaults_with());
  EXPECT_EQ(parse_settings(R"({"lang": "en", "lang": "xx"})"), defaults_with());
}

TEST(SettingsRead, AValueNoKeyCanUseCostsOnlyThatKey) {
  struct Case {
    std::string file;
    SettingsRecord loaded;  // what differs from the defaults in the next save
  };
  const std::string digits400 = "1" + std::string(399, '0');
  const std::string at_bound(SETTINGS_MAX_VALUE_BYTES, '7');
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {R"({"lang": "en", "ms": 1e309, "h": "2"})", {{"lang", "en"}, {"h", "2"}}},
      {R"({"ms": -1e400, "h": 1E+999, "limit_on": 1e309, "topmost": false})",
       {{"topmost", "false"}}},
      {R"({"x": )" + digits400 + R"(, "y": -)" + digits400 + R"(, "limit_n": "5"})",
       {{"limit_n", "5"}}},
      // Too small for a double is still a number (zero); its text stays as written.
      {R"({"h": 1e-400})", {{"h", "1e-400"}}},
      {R"({"h": "1e309"})", {{"h", "1e309"}}},
      // A surrogate without its partner reads as U+FFFD, as a save repairs such text.
      {R"({"sched_time": "\ud83d", "lang": "es"})", {{"sched_time", fffd}, {"lang", "es"}}},
      {R"({"sched_time": "a\uDC00b\ud83d\ud83d\ude00"})",
       {{"sched_time", "a" + fffd + "b" + fffd + "😀"}}},
      {R"({"sched_time": "\ud83d\u0041"})", {{"sched_time", fffd + "A"}}},
      {R"({"\udbff": "x", "h": "3"})", {{"h", "3"}}},
      // An escaped backslash starts no escape.
      {R"({"h": "\\ud83d", "m": "\\\ud83d"})", {{"h", "\\ud83d"}, {"m", "\\" + fffd}}},
      // Texts up to the bound that a save keeps; a longer one neither side keeps.
      {R"({"h": ")" + at_bound + R"("})", {{"h", at_bound}}},
      {R"({"h": ")" + at_bound + R"(7", "m": 0.)" + at_bound + "}", {}},
  };
  for (const Case& c : cases) {
    std::optional<SettingsRecord> record = parse_settings(c.file);
    ASSERT_TRUE(record) << c.file.substr(0, 80);
    EXPECT_EQ(format_settings(*record), format_settings(defaults_with(c.loaded)))
        << c.file.substr(0, 80);
  }
}

TEST(SettingsFormat, EverySaveLoadsAgainAtItsLargest) {
  // Every text at the bound, each byte one that takes a six-byte escape.
  SettingsRecord largest;
  for (const SettingKey& key : SETTINGS_KEYS)
    largest.emplace_back(key.key, key.kind == SettingKind::flag
                                      ? "false"
                                      : std::string(SETTINGS_MAX_VALUE_BYTES, '\x01'));
  const std::string file = format_settings(largest);
  EXPECT_EQ(file.size(), largest_settings_file());
  SettingsRecord back = largest;
  back[0].second = "de";  // no language code
  EXPECT_EQ(parse_settings(file), back);

  // One byte past the bound, or a value that grows past it when made valid UTF-8: the
  // key's default is written, and the rest is kept. A 1.1 MB paste costs only its field.
  const SettingsRecord past = defaults_with({
      {"lang", "en"},
      {"h", std::string(SETTINGS_MAX_VALUE_BYTES + 1, '9')},
      {"m", std::string(SETTINGS_MAX_VALUE_BYTES / 2 + 1, '\xFF')},
      {"sched_time", std::string(1100000, '1')},
      {"reps", "3"},
  });
  EXPECT_EQ(format_settings(past), format_settings(defaults_with({{"lang", "en"}, {"reps", "3"}})));

  // A file past the largest a save writes, up to the reader's cap, still loads.
  std::string padded = format_settings(defaults_with({{"reps", "3"}}));
  padded.resize(SETTINGS_MAX_BYTES, ' ');
  EXPECT_EQ(parse_settings(padded), defaults_with({{"reps", "3"}}));
}

TEST(SettingsRead, UnusableFilesGiveNothingAtAll) {
  const std::string deep_inside = "{\"h\": \"5\", \"x\": " + std::string(64, '[') +
                                  std::string(64, ']') + "}";
  const std::string too_large = "{\"h\": \"" + std::string(SETTINGS_MAX_BYTES, 'a') + "\"}";
  const std::string cases[] = {
      "",
      " \r\n",
      "\xEF\xBB\xBF{}",
      "\xEF\xBB\xBF{\"lang\": \"en\"}",
      "[]",
      "[{\"lang\": \"en\"}]",
      "5",
      "\"de\"",
      "null",
      "true",
      "{",
      "{\"h\": }",
      "{\"h\": \"5\",}",
      "{} {}",
      "{} x",
      "{\"h\": '5'}",
      "{/* c */}",
      "{\"h\": \"\xFF\"}",        // not UTF-8
      "{\"h\": \"\xC0\xAF\"}",    // overlong
      "{\"h\": \"\xED\xA0\x80\"}",  // a surrogate in UTF-8
      "{\"h\": \"\xC3\"}",        // cut short
      std::string("{}\0", 3),
      deep_inside,
      too_large,
      // Deep enough to exhaust any recursive reader; refused early and fast.
      "{\"x\": " + std::string(1000000, '['),
  };
  for (const std::string& file : cases)
    EXPECT_FALSE(parse_settings(file).has_value()) << file.substr(0, 40);
}

TEST(SettingsRead, NestingUpToTheLimitIsStillAFile) {
  // The top-level object is the first level.
  const std::string deep = "{\"h\": \"5\", \"x\": " + std::string(SETTINGS_MAX_DEPTH - 1, '[') +
                           std::string(SETTINGS_MAX_DEPTH - 1, ']') + "}";
  EXPECT_EQ(parse_settings(deep), defaults_with({{"h", "5"}}));
  const std::string large = "{\"h\": \"" + std::string(SETTINGS_MAX_BYTES - 9, 'a') + "\"}";
  ASSERT_EQ(large.size(), SETTINGS_MAX_BYTES);
  EXPECT_TRUE(parse_settings(large).has_value());
}

TEST(SettingsFile, ReadsOnlyRegularFilesUpToTheCap) {
  TempFolder dir;
  const fs::path file = dir.path() / "einstellungen.json";
  EXPECT_FALSE(read_settings_file(file));
  EXPECT_FALSE(read_settings_file(dir.path()));
  put(file, std::string(SETTINGS_MAX_BYTES, ' '));
  EXPECT_EQ(read_settings_file(file).value_or("").size(), SETTINGS_MAX_BYTES);
  put(file, std::string(SETTINGS_MAX_BYTES + 1, ' '));
  EXPECT_FALSE(read_settings_file(file));
  put(file, std::string("{\0}", 3));
  EXPECT_EQ(read_settings_file(file), std::string("{\0}", 3));
#ifndef _WIN32
  // A pipe with no writer would block a reader forever.
  const fs::path fifo = dir.path() / "fifo.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(read_settings_file(fifo));
#endif
}

TEST(SettingsFile, WritingReplacesTheFileAndLeavesNothingElse) {
  TempFolder dir;
  const fs::path file = dir.path() / "einstellungen.json";
  ASSERT_TRUE(write_file_replacing(file, "first"));
  EXPECT_EQ(slurp(file), "first");
  ASSERT_TRUE(write_file_replacing(file, std::string("sec\r\nond\0", 10)));
  EXPECT_EQ(slurp(file), std::string("sec\r\nond\0", 10));
  EXPECT_EQ(dir.entries(), 1u);
  // Non-ASCII folder names work.
  const fs::path odd = dir.path() / fs::path(u8"Prögramme ñ") / "einstellungen.json";
  fs::create_directories(odd.parent_path());
  EXPECT_TRUE(write_file_replacing(odd, "x"));
  EXPECT_EQ(slurp(odd), "x");
}

TEST(SettingsFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TempFolder dir;
  // The folder cannot hold files: its "folder" is a regular file.
  const fs::path blocker = dir.path() / "not-a-folder";
  put(blocker, "keep");
  EXPECT_FALSE(write_file_replacing(blocker / "einstellungen.json", "new"));
  EXPECT_EQ(slurp(blocker), "keep");
  EXPECT_EQ(dir.entries(), 1u);
  // The target is a folder: the rename fails after the temporary was written.
  const fs::path folder = dir.path() / "einstellungen.json";
  fs::create_directories(folder / "inside");
  EXPECT_FALSE(write_file_replacing(folder, "new"));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_EQ(dir.entries(), 2u);
  // An empty path names no file.
  EXPECT_FALSE(write_file_replacing({}, "new"));
}

#ifndef _WIN32
TEST(SettingsFile, AWriteCutShortByAFullDiskKeepsTheOldFile) {
  // A file size limit fails the write part-way, as a full disk does; it holds for root too.
  TempFolder dir;
  const fs::path file = dir.path() / "einstellungen.json";
  const std::string old = format_settings(defaults_with());
  put(file, old);
  const std::string next = format_settings(defaults_with({{"h", std::string(3000, '7')}}));

  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = write_file_replacing(file, next);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &before, nullptr);

  EXPECT_FALSE(written);
  EXPECT_EQ(slurp(file), old);
  EXPECT_EQ(dir.entries(), 1u);
}
#endif

// ---- What a replacing write keeps --------------------------------------------------------

namespace {

#ifndef _WIN32
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

constexpr uid_t NOBODY = 65534;
#endif

// Runs `body` without the right to write every file: as root (CI is), in a child process
// that has become an unprivileged user and owns `dir` and what it holds. True when `body`
// returned true.
bool as_plain_user(const fs::path& dir, const std::function<bool()>& body) {
#ifndef _WIN32
  if (geteuid() == 0) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
      if (lchown(e.path().c_str(), NOBODY, NOBODY) != 0) return false;
    if (chown(dir.c_str(), NOBODY, NOBODY) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      const bool ok = setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 &&
                      setuid(NOBODY) == 0 && body();
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }
#else
  (void)dir;
#endif
  return body();
}

}  // namespace

TEST(ReplacingWrite, AFileThatMayNotBeOpenedForWritingIsNotReplaced) {
  TempFolder dir;
  const fs::path locked = dir.path() / "einstellungen.json";
  const fs::path open = dir.path() / "other.json";
  put(locked, "old");
  put(open, "old");
  constexpr fs::perms write = fs::perms::owner_write | fs::perms::group_write |
                              fs::perms::others_write;
  fs::permissions(locked, write, fs::perm_options::remove);
  const fs::perms before = fs::status(locked).permissions();
  std::vector<fs::path> refused = {locked};
#ifndef _WIN32
  fs::create_symlink(locked, dir.path() / "link.json");
  refused.push_back(dir.path() / "link.json");
#endif

  EXPECT_TRUE(as_plain_user(dir.path(), [&] {
    for (const fs::path& p : refused)
      if (write_file_replacing(p, "new")) return false;
    return write_file_replacing(open, "new");  // the folder itself takes a save
  }));
  EXPECT_EQ(slurp(locked), "old");
  EXPECT_EQ(fs::status(locked).permissions(), before);
  EXPECT_EQ(slurp(open), "new");
  EXPECT_EQ(dir.entries(), refused.size() + 1);  // no temporary left
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
TEST(ReplacingWrite, ALinkStaysAndTheFileItLeadsToIsReplaced) {
  TempFolder dir;
  const fs::path real = dir.path() / "real";
  const fs::path links = dir.path() / "links";
  fs::create_directories(real);
  fs::create_directories(links);
  put(real / "settings.json", "old");
  struct Case {
    std::string link;
    fs::path points_to, file;
  };
  const Case cases[] = {
      {"absolute.json", real / "settings.json", real / "settings.json"},
      {"relative.json", "../real/settings.json", real / "settings.json"},
      {"chain.json", "relative.json", real / "settings.json"},
      {"dangling.json", "../real/made.json", real / "made.json"},
  };
  for (const Case& c : cases) fs::create_symlink(c.points_to, links / c.link);
  for (const Case& c : cases) {
    EXPECT_TRUE(write_file_replacing(links / c.link, "via " + c.link)) << c.link;
    EXPECT_EQ(fs::read_symlink(links / c.link), c.points_to) << c.link;
    EXPECT_EQ(slurp(c.file), "via " + c.link) << c.link;
  }
  // A chain that never ends fails as opening it would.
  fs::create_symlink("loop.json", links / "loop.json");
  EXPECT_FALSE(write_file_replacing(links / "loop.json", "x"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(links / "loop.json")));
  EXPECT_EQ(std::distance(fs::directory_iterator(links), {}), 5);
  EXPECT_EQ(std::distance(fs::directory_iterator(real), {}), 2);
}

TEST(ReplacingWrite, AReplacedFileKeepsItsModeAndANewOneIsMadeAsAsked) {
  TempFolder dir;
  const fs::path file = dir.path() / "f.json";
  const mode_t saved = umask(022);
  for (const mode_t mode : {0600, 0640, 0664, 0604, 0606}) {
    for (const NewFile kind : {NewFile::as_umask, NewFile::owner_only}) {
      put(file, "old");
      ASSERT_EQ(chmod(file.c_str(), mode), 0);
      ASSERT_TRUE(write_file_replacing(file, "new", kind));
      EXPECT_EQ(mode_of(file), mode) << std::oct << mode;
      fs::remove(file);
    }
  }
  struct Fresh {
    mode_t umask;
    NewFile kind;
    mode_t mode;
  };
  for (const Fresh f : {Fresh{022, NewFile::as_umask, 0644}, Fresh{077, NewFile::as_umask, 0600},
                        Fresh{0, NewFile::as_umask, 0666}, Fresh{0, NewFile::owner_only, 0600},
                        Fresh{022, NewFile::owner_only, 0600}}) {
    umask(f.umask);
    ASSERT_TRUE(write_file_replacing(file, "new", f.kind));
    EXPECT_EQ(mode_of(file), f.mode) << std::oct << f.umask;
    fs::remove(file);
  }
  umask(saved);
  // Root saving a user's file leaves it the user's.
  if (geteuid() == 0) {
    put(file, "old");
    ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
    ASSERT_TRUE(write_file_replacing(file, "new"));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_gid, NOBODY);
  }
}

TEST(ReplacingWrite, ANameAsLongAsTheFileSystemTakesIsWritten) {
  TempFolder dir;
  const fs::path file = dir.path() / (std::string(250, 'n') + ".json");
  ASSERT_EQ(file.filename().string().size(), 255u);
  EXPECT_TRUE(write_file_replacing(file, "first"));
  EXPECT_TRUE(write_file_replacing(file, "second"));
  EXPECT_EQ(slurp(file), "second");
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(ReplacingWrite, AFifoAtTheEndOfALinkIsWrittenIntoAndStaysAFifo) {
  TempFolder dir;
  const fs::path fifo = dir.path() / "pipe";
  const fs::path link = dir.path() / "settings.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, link);
  for (const bool reader : {true, false}) {
    // With no reader the save is skipped at once; a wait for one would hang the test.
    const int in = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    EXPECT_EQ(write_file_replacing(link, "bytes"), reader);
    if (reader) {
      char got[16] = {};
      EXPECT_EQ(read(in, got, sizeof got), 5);
      EXPECT_EQ(std::string(got, 5), "bytes");
      close(in);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo))) << reader;
  }
  EXPECT_EQ(dir.entries(), 2u);
}

TEST(ReplacingWrite, ADeviceAtTheEndOfALinkIsWrittenIntoAndStaysADevice) {
  TempFolder dir;
  const fs::path device = dir.path() / "null";
  const dev_t null_device = makedev(1, 3);
  if (mknod(device.c_str(), S_IFCHR | 0666, null_device) != 0)
    GTEST_SKIP() << "no device node can be made here (root only)";
  fs::create_symlink(device, dir.path() / "settings.json");
  ASSERT_TRUE(write_file_replacing(dir.path() / "settings.json", "bytes"));
  struct stat st {};
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, null_device);
  EXPECT_EQ(dir.entries(), 2u);
}

TEST(ReplacingWrite, AHardLinkedFileOrOneInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  TempFolder dir;
  struct Case {
    fs::path file, other_name;
  };
  const Case cases[] = {
      {dir.path() / "linked" / "a.json", dir.path() / "linked" / "b.json"},
      {dir.path() / "locked" / "c.json", dir.path() / "locked" / "c.json"},
  };
  for (const Case& c : cases) {
    fs::create_directories(c.file.parent_path());
    put(c.file, "the old and longer bytes");
    if (c.other_name != c.file) fs::create_hard_link(c.file, c.other_name);
  }
  std::vector<ino_t> inodes;
  for (const Case& c : cases) inodes.push_back(inode_of(c.file));
  ASSERT_EQ(chmod(cases[1].file.parent_path().c_str(), 0555), 0);

  // Root may write any folder: the plain user's view is what shows the fault.
  EXPECT_TRUE(as_plain_user(dir.path(), [&] {
    for (const Case& c : cases)
      if (!write_file_replacing(c.file, "new")) return false;
    return true;
  }));
  chmod(cases[1].file.parent_path().c_str(), 0755);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(inode_of(c.other_name), inodes[i]) << c.file;
    EXPECT_EQ(slurp(c.other_name), "new") << c.file;
    EXPECT_EQ(std::distance(fs::directory_iterator(c.file.parent_path()), {}),
              c.other_name == c.file ? 1 : 2);
  }
}

TEST(ReplacingWrite, ASaveKilledAtAnyMomentLeavesAWholeFileAndTheNextSaveNoTemporary) {
  TempFolder dir;
  const fs::path file = dir.path() / "einstellungen.json";
  const std::string tool = std::string(VARNOLL_BINARY_DIR) + "/tests/save_loop";
  constexpr std::size_t SIZE = 8 << 20;
  const std::string size_text = std::to_string(SIZE);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_ms(0, 120);
  for (int round = 0; round < 6; ++round) {
    put(file, "old");
    const pid_t pid = fork();
    if (pid == 0) {
      execl(tool.c_str(), tool.c_str(), file.c_str(), size_text.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    const int delay = delay_ms(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving loop ended by itself: " << status;

    const std::string now = slurp(file);
    const bool whole = now == "old" || now == std::string(SIZE, 'a') ||
                       now == std::string(SIZE + 4096, 'b');
    EXPECT_TRUE(whole) << "killed after " << delay << " ms: " << now.size() << " bytes";
    ASSERT_TRUE(write_file_replacing(file, "next"));
    EXPECT_EQ(dir.entries(), 1u) << "killed after " << delay << " ms";
  }
}
#endif

namespace {

// Holds a file as a live save holds its temporary: locked, or on Windows open without
// sharing the right to delete it.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& path) {
#ifdef _WIN32
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
#endif
  }
  ~HeldFile() {
#ifdef _WIN32
    CloseHandle(handle_);
#else
    close(fd_);
#endif
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
#ifdef _WIN32
  HANDLE handle_;
#else
  int fd_;
#endif
};

}  // namespace

TEST(ReplacingWrite, TheNextSaveRemovesOnlyTheStaleTemporariesOfASave) {
  TempFolder dir;
  enum Kind { stale, held, folder, link };
  struct Case {
    std::string name;
    Kind kind;
    bool stays;
  };
  const Case cases[] = {
      {".varnoll-0123456789abcdef.tmp", stale, false},
      {".varnoll-fedcba9876543210.tmp", held, true},  // a save in another process
      {".varnoll-ABCDEF0123456789.tmp", stale, true},
      {".varnoll-0123456789abcde.tmp", stale, true},
      {"varnoll-0123456789abcdef.tmp", stale, true},
      {".varnoll-0123456789abcdef.tmp.bak", stale, true},
      {".varnoll-aaaaaaaaaaaaaaaa.tmp", folder, true},
#ifndef _WIN32
      {".varnoll-bbbbbbbbbbbbbbbb.tmp", link, true},
#endif
  };
  const fs::path elsewhere = dir.path() / "elsewhere";
  put(elsewhere, "not ours");
  std::vector<std::unique_ptr<HeldFile>> holders;
  for (const Case& c : cases) {
    const fs::path path = dir.path() / c.name;
    if (c.kind == stale) put(path, "half a save");
    if (c.kind == held) holders.push_back(std::make_unique<HeldFile>(path));
    if (c.kind == folder) fs::create_directory(path);
    if (c.kind == link) fs::create_symlink(elsewhere, path);
  }
  ASSERT_TRUE(write_file_replacing(dir.path() / "einstellungen.json", "new"));
  for (const Case& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(dir.path() / c.name)), c.stays) << c.name;
  EXPECT_EQ(slurp(elsewhere), "not ours");
  holders.clear();
  // Once its save is gone, a temporary is stale too.
  ASSERT_TRUE(write_file_replacing(dir.path() / "einstellungen.json", "newer"));
  EXPECT_FALSE(fs::exists(dir.path() / cases[1].name));
}

TEST(OwnerOnlyFolder, IsMadeForItsOwnerAndLeftAsItIsWhenItExists) {
  TempFolder dir;
  const fs::path folder = dir.path() / "program" / "makros";
#ifndef _WIN32
  const mode_t saved = umask(0);
#endif
  EXPECT_TRUE(create_owner_only_folder(folder));
  EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder.parent_path()), 0777u);  // the folders above as usual
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_TRUE(create_owner_only_folder(folder));
  EXPECT_EQ(mode_of(folder), 0755u);
  umask(saved);
#endif
  put(dir.path() / "file", "in the way");
  EXPECT_FALSE(create_owner_only_folder(dir.path() / "file"));
  EXPECT_FALSE(create_owner_only_folder(dir.path() / "file" / "below"));
  EXPECT_EQ(slurp(dir.path() / "file"), "in the way");
}
