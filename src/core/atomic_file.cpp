#include "core/atomic_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <io.h>
#include "win32/win32.h"
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::optional<std::string> read_file_capped(const fs::path& path, std::size_t max_bytes) {
  std::error_code ec;
  // Only a regular file: a folder, a pipe or a device could block or never end.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in pieces rather than by the size seen before opening: the file may grow meanwhile,
  // and a large cap should not cost its size in memory for a small file.
  std::string data;
  char piece[1 << 16];
  while (in && data.size() <= max_bytes) {
    in.read(piece, sizeof piece);
    data.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad() || data.size() > max_bytes) return std::nullopt;
  return data;
}

namespace {

// A name beside `path` that no other writer picks.
fs::path temporary_beside(const fs::path& path) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device device;
  std::uint64_t n = (std::uint64_t{device()} << 32) ^ device();
  std::string suffix = ".";
  for (int i = 0; i < 16; ++i, n >>= 4) suffix += HEX[n & 0xF];
  fs::path tmp = path;
  tmp += suffix + ".tmp";
  return tmp;
}

bool write_durably(const fs::path& path, std::string_view bytes) {
#ifdef _WIN32
  FILE* f = _wfopen(path.c_str(), L"wb");
#else
  FILE* f = std::fopen(path.c_str(), "wb");
#endif
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
#ifdef _WIN32
  ok = ok && _commit(_fileno(f)) == 0;
#else
  ok = ok && fsync(fileno(f)) == 0;
#endif
  return std::fclose(f) == 0 && ok;
}

bool replace_file(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
#endif
}

}  // namespace

bool write_file_replacing(const fs::path& path, std::string_view bytes) {
  if (path.filename().empty()) return false;
  fs::path tmp;
  try {
    tmp = temporary_beside(path);
    if (write_durably(tmp, bytes) && replace_file(tmp, path)) return true;
  } catch (...) {
  }
  std::error_code ec;
  if (!tmp.empty()) fs::remove(tmp, ec);
  return false;
}
