// The form of a folder that Tcl is handed: on Windows a folder named with a character
// beyond U+FFFF gets its short form, which must name the same folder and hold no such
// character; every other folder, and every folder on Linux, stays as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/paths.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
bool has_surrogates(const fs::path& p) {
  for (wchar_t c : p.native())
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  return false;
}
#endif

class TclForm : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("varnoll-paths-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(base_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // A folder under the test's own, with a file in it.
  fs::path folder(const std::u8string& name) {
    fs::path dir = base_ / name;
    fs::create_directories(dir);
    std::ofstream(dir / "init.tcl") << "# marker\n";
    return dir;
  }
  fs::path base_;
};

}  // namespace

TEST_F(TclForm, KeepsAFolderTclCanNameAsItIs) {
  for (const char8_t* name : {u8"Tools", u8"Pr\u00fcfung \u6d4b\u8bd5 \u0422\u0435\u0441\u0442"}) {
    fs::path dir = folder(name);
    EXPECT_EQ(tcl_form(dir), dir);
  }
}

TEST_F(TclForm, NamesAFolderWithCharactersBeyondTheBmpWithoutThem) {
  // An emoji and two letters of the CJK extension B.
  fs::path dir = folder(u8"Varnoll \U0001F600 \U00020000\U00020001");
  fs::path form = tcl_form(dir);
#ifdef _WIN32
  ASSERT_FALSE(form.empty()) << "this volume has no short names";
  EXPECT_FALSE(has_surrogates(form)) << form;
  EXPECT_TRUE(fs::equivalent(form, dir));
  EXPECT_TRUE(fs::exists(form / "init.tcl"));
  // A folder that does not exist has no short form, so Tcl cannot be handed one.
  EXPECT_TRUE(tcl_form(dir / u8"gone \U0001F600").empty());
#else
  EXPECT_EQ(form, dir);
#endif
}
