// The program as a user starts it: from its own folder, driven from outside.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/program.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using testsupport::Program;
using testsupport::TempDir;

TEST(Startup, RunsFromAnyFolderAndKeepsItsFilesBesideTheExecutable) {
  const std::string display = testsupport::ensure_display();
  TempDir tmp;
  // Non-ASCII letters in the program folder must work.
  fs::path folder = tmp.path() / "Prögramme ñ" / "Varnoll";
  fs::path exe = testsupport::install_program(folder);
  // A working folder apart from the program's own tells the two apart: a settings file written
  // relative to the current folder would turn up here.
  fs::path elsewhere = tmp.path() / "elsewhere";
  fs::create_directories(elsewhere);

  Program program(exe, elsewhere, display);
  unsigned long window = testsupport::find_window(20);
  ASSERT_NE(window, 0u) << "the window did not appear";

  // A first start creates nothing.
  EXPECT_FALSE(fs::exists(folder / "einstellungen.json"));
  // Both checks must run before the close request, because the settings file is expected once the
  // program has ended.
  EXPECT_FALSE(fs::exists(folder / "makros"));

  testsupport::request_close(window);
  std::optional<int> status = program.wait_exit(20);
  // An empty status means the wait ran out, so the test stops here before the value is read.
  ASSERT_TRUE(status.has_value()) << "the close request did not end the program";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(fs::exists(folder / "einstellungen.json"));
  EXPECT_FALSE(fs::exists(elsewhere / "einstellungen.json"));
  EXPECT_FALSE(fs::exists(folder / "makros"));
}

TEST(Startup, WithoutADisplayExitsWithStatusOneAndCreatesNothing) {
  TempDir tmp;
  fs::path exe = testsupport::install_program(tmp.path());
  Program program(exe, tmp.path(), "");
  // No close request is sent here: the program has to end by itself.
  std::optional<int> status = program.wait_exit(20);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  // Program folder and working folder are the same here, so one check covers both.
  EXPECT_FALSE(fs::exists(tmp.path() / "einstellungen.json"));
}
