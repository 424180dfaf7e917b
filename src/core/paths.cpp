#include "core/paths.h"

#ifdef _WIN32
#include "win32/win32.h"
#include <vector>
#else
#include <unistd.h>
#endif

std::filesystem::path MACRO_DIR;
std::filesystem::path SETTINGS_FILE;

namespace {

std::filesystem::path executable_path() {
#ifdef _WIN32
  // Wide text all the way: a folder with non-ASCII letters must work.
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
#else
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
}

}  // namespace

std::filesystem::path app_dir() {
  // parent_path keeps a drive's root as "C:\" and the Unix root as "/".
  return executable_path().parent_path();
}

std::filesystem::path resource_path(const std::string& name) {
  return app_dir() / std::u8string(name.begin(), name.end());
}

void init_paths() {
  MACRO_DIR = app_dir() / "makros";
  SETTINGS_FILE = app_dir() / "einstellungen.json";
}
