// Runs the built program as a user would: from a folder of its own, driven from outside.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& name_hint = "varnoll");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies the built program and the files it ships with into `folder`; returns the
// executable's new path.
std::filesystem::path install_program(const std::filesystem::path& folder);

class Program {
 public:
  // Starts `exe` with the working directory `cwd`. `display` empty: DISPLAY is unset.
  Program(const std::filesystem::path& exe, const std::filesystem::path& cwd,
          const std::string& display);
  ~Program();  // kills the program if it still runs
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // Waits up to `seconds` for the exit; the exit status, or none when it still runs.
  std::optional<int> wait_exit(double seconds);

 private:
  pid_t pid_ = -1;
};

// The X id of the first visible top-level window whose title starts with "Varnoll"
// (case-insensitive), waiting up to `seconds`; 0 when none shows up.
unsigned long find_window(double seconds);
// Sends WM_DELETE_WINDOW, as a window manager's close button does.
void request_close(unsigned long window);
// Runs a shell command, returns its standard output.
std::string run(const std::string& command);

}  // namespace testsupport
