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

#ifdef _WIN32
bool beyond_bmp(const std::wstring& text) {
  for (wchar_t c : text)
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  return false;
}

// The short form of an existing path, or empty when the system gives none. A volume
// without short names gives the long form back.
std::wstring short_form(const std::wstring& path) {
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetShortPathNameW(path.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0) return {};
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    out.resize(n);  // n counts the terminating zero here
  }
}
#endif

}  // namespace

std::filesystem::path tcl_form(const std::filesystem::path& dir) {
#ifdef _WIN32
  if (!beyond_bmp(dir.native())) return dir;
  std::wstring short_dir = short_form(dir.native());
  if (short_dir.empty() || beyond_bmp(short_dir)) return {};
  return short_dir;
#else
  return dir;
#endif
}

std::filesystem::path tcl_program_dir() { return tcl_form(app_dir()); }

std::filesystem::path app_dir() {
  // parent_path keeps a drive's root as "C:\" and the Unix root as "/".
  return executable_path().parent_path();
}

std::filesystem::path resource_path(const std::string& name) {
  std::filesystem::path dir = tcl_program_dir();
  if (dir.empty()) dir = app_dir();
  return dir / std::u8string(name.begin(), name.end());
}

void init_paths() {
  MACRO_DIR = app_dir() / "makros";
  SETTINGS_FILE = app_dir() / "einstellungen.json";
}
