#include "core/atomic_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <io.h>
#include "win32/win32.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

// The file that a write to `path` replaces: `path` itself, or the end of its chain of
// symbolic links. None for a chain that does not end, as opening it would fail.
std::optional<fs::path> write_target(const fs::path& path) {
  fs::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) return std::nullopt;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return std::nullopt;
}

// A name in the folder of `target` that no other writer picks. It does not grow with the
// target's name, which may already be as long as the file system allows.
fs::path temporary_beside(const fs::path& target) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device device;
  std::uint64_t n = (std::uint64_t{device()} << 32) ^ device();
  std::string name = ".varnoll-";
  for (int i = 0; i < 16; ++i, n >>= 4) name += HEX[n & 0xF];
  return target.parent_path() / (name + ".tmp");
}

#ifdef _WIN32

// What a new file at `target` takes over from the old one: Windows keeps no mode bits for
// us to carry, so only whether the old one may be replaced at all.
struct OldFile {};

std::optional<OldFile> old_file(const fs::path& target) {
  // A read-only file refuses to be opened for writing, and so refuses to be replaced.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return std::nullopt;
  return OldFile{};
}

bool write_temporary(const fs::path& tmp, std::string_view bytes, const OldFile&, NewFile) {
  FILE* f = _wfopen(tmp.c_str(), L"wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  ok = ok && _commit(_fileno(f)) == 0;
  return std::fclose(f) == 0 && ok;
}

bool replace_file(const fs::path& from, const fs::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

struct OldFile {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// The file at `target` as a replacement must keep it; none when it must not be replaced.
std::optional<OldFile> old_file(const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0)
    return errno == ENOENT ? std::optional<OldFile>(OldFile{}) : std::nullopt;
  // The test the user set up: a file that may not be opened for writing (read-only, a
  // folder, immutable) is not replaced either. Without blocking, for a pipe with no reader.
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return OldFile{true, st.st_mode & 07777, st.st_uid, st.st_gid};
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Gives the new file the old one's owner and mode. Best effort: where the file system or
// our rights do not allow it, the file keeps 0600, which is never wider than before.
void take_over(int fd, const OldFile& old) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_uid != old.owner || st.st_gid != old.group) &&
      ::fchown(fd, old.owner, old.group) != 0) {
    // Ours, then.
  }
  if (::fchmod(fd, old.mode) != 0) {
    // 0600, then.
  }
}

bool write_temporary(const fs::path& tmp, std::string_view bytes, const OldFile& old,
                     NewFile new_file) {
  const mode_t mode = old.exists || new_file == NewFile::owner_only ? 0600 : 0666;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return false;
  if (old.exists) take_over(fd, old);
  const bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool replace_file(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

#endif

}  // namespace

bool write_file_replacing(const fs::path& path, std::string_view bytes, NewFile new_file) {
  if (path.filename().empty()) return false;
  fs::path tmp;
  try {
    const std::optional<fs::path> target = write_target(path);
    if (!target) return false;
    const std::optional<OldFile> old = old_file(*target);
    if (!old) return false;
    tmp = temporary_beside(*target);
    if (write_temporary(tmp, bytes, *old, new_file) && replace_file(tmp, *target)) return true;
  } catch (...) {
  }
  std::error_code ec;
  if (!tmp.empty()) fs::remove(tmp, ec);
  return false;
}

bool create_owner_only_folder(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
#ifdef _WIN32
  fs::create_directory(dir, ec);
#else
  ::mkdir(dir.c_str(), 0700);  // less the umask, which can only narrow it
#endif
  return fs::is_directory(dir, ec);
}
