// What a save through the macro panel leaves on disk: a folder and files for their owner
// only, a replaced file as the user set it up, and names as long as the file system takes.
#include <sys/stat.h>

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

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string ONE_KEY = R"({"events": [{"t": 0.5, "k": "k", "vk": 65, "down": true}]})";

// A macro folder of the test's own, not yet made, below a temporary folder.
class LibraryFiles : public testing::Test {
 protected:
  void SetUp() override {
    tmp_ = std::make_unique<testsupport::TempDir>("varnoll-library-files");
    before_ = MACRO_DIR;
    MACRO_DIR = tmp_->path() / "program" / "makros";
    umask_ = umask(022);
  }
  void TearDown() override {
    umask(umask_);
    {
      std::lock_guard<std::mutex> hold(app().macro_events_lock);
      app().macro_events.clear();
    }
    app().v_macro_name.set("");
    app().v_macro_sel.set("");
    MACRO_DIR = before_;
    app().refresh_macro_list();
  }
  const fs::path& tmp() const { return tmp_->path(); }
  static fs::path file(const std::string& name) { return MACRO_DIR / (name + ".json"); }
  static void save_as(const std::string& name) {
    {
      std::lock_guard<std::mutex> hold(app().macro_events_lock);
      app().macro_events = {MacroEvent::key(0.5, 65, true)};
    }
    app().v_macro_name.set(name);
    eval({app().btn_save, "invoke"});
  }
  static void load(const std::string& name) {
    app().v_macro_sel.set(name);
    eval({app().btn_load, "invoke"});
  }

 private:
  std::unique_ptr<testsupport::TempDir> tmp_;
  fs::path before_;
  mode_t umask_ = 0;
};

}  // namespace

TEST_F(LibraryFiles, TheFolderAndNewFilesAreTheOwnersAloneAndAReplacedFileKeepsItsMode) {
  save_as("private");
  EXPECT_EQ(mode_of(MACRO_DIR), 0700u);
  EXPECT_EQ(mode_of(MACRO_DIR.parent_path()), 0755u);  // made as usual
  EXPECT_EQ(mode_of(file("private")), 0600u);

  // Load and save again: never wider. A mode the user chose stays as chosen.
  load("private");
  save_as("private");
  EXPECT_EQ(mode_of(file("private")), 0600u);
  ASSERT_EQ(chmod(file("private").c_str(), 0640), 0);
  save_as("private");
  EXPECT_EQ(mode_of(file("private")), 0640u);
  EXPECT_EQ(slurp(file("private")), ONE_KEY);
}

TEST_F(LibraryFiles, ALinkedMacroFileIsWrittenThrough) {
  fs::create_directories(MACRO_DIR);
  fs::create_directories(tmp() / "shared");
  fs::create_symlink("../../shared/linked.json", file("linked"));
  save_as("linked");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file("linked"))));
  EXPECT_EQ(slurp(tmp() / "shared" / "linked.json"), ONE_KEY);
  EXPECT_EQ(mode_of(tmp() / "shared" / "linked.json"), 0600u);
  EXPECT_EQ(words_of(opt(app().macro_combo, "-values")), std::vector<std::string>{"linked"});
}

TEST_F(LibraryFiles, ANameAsLongAsAFileNameCanHoldIsSaved) {
  const std::string longest(MACRO_NAME_MAX_BYTES, 'n');
  for (const std::string& typed : {std::string(230, 'm'), longest + "xyz"}) {
    save_as(typed);
    const std::string name = typed.substr(0, MACRO_NAME_MAX_BYTES);
    EXPECT_EQ(slurp(file(name)), ONE_KEY) << typed.size();
    EXPECT_EQ(app().v_macro_name.get(), name);
    EXPECT_EQ(app().v_macro_sel.get(), name);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(MACRO_DIR), {}), 2);
}
