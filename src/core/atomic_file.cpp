#include "core/atomic_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "win32/win32.h"
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

fs::path folder_of(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// Temporary files are named ".varnoll-" and 16 lowercase hexadecimal digits, ".tmp": a short
// name (the target's may already be as long as the file system allows) that no other
// program's file has, so a later save can tell the ones a killed save left.
constexpr std::string_view TEMP_HEAD = ".varnoll-";
constexpr std::string_view TEMP_TAIL = ".tmp";
constexpr std::size_t TEMP_DIGITS = 16;

std::string temporary_name() {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device device;
  std::uint64_t n = (std::uint64_t{device()} << 32) ^ device();
  std::string name(TEMP_HEAD);
  for (std::size_t i = 0; i < TEMP_DIGITS; ++i, n >>= 4) name += HEX[n & 0xF];
  name += TEMP_TAIL;
  return name;
}

template <class Char>
bool is_our_temporary(std::basic_string_view<Char> name) {
  if (name.size() != TEMP_HEAD.size() + TEMP_DIGITS + TEMP_TAIL.size()) return false;
  const auto is = [&](std::size_t at, std::string_view text) {
    return std::equal(text.begin(), text.end(), name.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, Char b) { return Char(a) == b; });
  };
  const auto digits = name.substr(TEMP_HEAD.size(), TEMP_DIGITS);
  return is(0, TEMP_HEAD) && is(TEMP_HEAD.size() + TEMP_DIGITS, TEMP_TAIL) &&
         std::all_of(digits.begin(), digits.end(), [](Char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

enum class Replaced {
  yes,
  refused,  // the folder may not take a new file or a rename: write in place instead
  failed,
};

#ifdef _WIN32

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.h_, INVALID_HANDLE_VALUE));
    return *this;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

bool write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
    DWORD n = 0;
    if (!WriteFile(h, bytes.data(), want, &n, nullptr) || n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

bool write_in_place(HANDLE h, std::string_view bytes, bool disk) {
  if (!disk) return write_all(h, bytes);
  return write_all(h, bytes) && SetEndOfFile(h) && FlushFileBuffers(h);
}

// A live save holds its temporary open without sharing the right to delete it, so only the
// ones that no process holds any more go.
void remove_stale_temporaries(const fs::path& dir) {
  WIN32_FIND_DATAW found{};
  const fs::path pattern = dir / (std::string(TEMP_HEAD) + "*" + std::string(TEMP_TAIL));
  const HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (is_our_temporary(std::wstring_view(found.cFileName)))
      DeleteFileW((dir / found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// Renamed through the handle, so the file is never without a holder while it has a name of
// ours: another save's sweep cannot take it between the last write and the rename.
bool rename_open_file(HANDLE h, const std::wstring& to) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(h, FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

void delete_open_file(HANDLE h) {
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
}

Replaced replace(const fs::path& target, std::string_view bytes) {
  const fs::path dir = folder_of(target);
  const std::wstring to = fs::absolute(target).wstring();
  remove_stale_temporaries(dir);
  for (int tries = 0; tries < 8; ++tries) {
    const fs::path tmp = dir / temporary_name();
    Handle h(CreateFileW(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return error == ERROR_ACCESS_DENIED ? Replaced::refused : Replaced::failed;
    }
    if (!write_all(h.get(), bytes) || !FlushFileBuffers(h.get())) {
      delete_open_file(h.get());
      return Replaced::failed;
    }
    if (rename_open_file(h.get(), to)) return Replaced::yes;
    const DWORD error = GetLastError();
    delete_open_file(h.get());
    return error == ERROR_ACCESS_DENIED ? Replaced::refused : Replaced::failed;
  }
  return Replaced::failed;
}

Handle open_for_writing(const fs::path& target) {
  return Handle(CreateFileW(target.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Windows keeps no mode bits for us to carry, and `new_file` has nothing to set.
bool save_to(const fs::path& target, std::string_view bytes, NewFile) {
  // The test the user set up: a read-only file is not written. Asked for by name, as
  // opening it may not refuse (wine run by root does not).
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  Handle h = open_for_writing(target);
  if (!h) return GetLastError() == ERROR_FILE_NOT_FOUND && replace(target, bytes) == Replaced::yes;
  const bool disk = GetFileType(h.get()) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  // A rename would swap a device or pipe for a plain file, or split a file from its other names.
  if (!disk || (GetFileInformationByHandle(h.get(), &info) && info.nNumberOfLinks > 1))
    return write_in_place(h.get(), bytes, disk);
  h.reset();  // a handle on the old file stops the rename over it
  switch (replace(target, bytes)) {
    case Replaced::yes:
      return true;
    case Replaced::refused:
      h = open_for_writing(target);
      return h && write_in_place(h.get(), bytes, true);
    case Replaced::failed:
      break;
  }
  return false;
}

#else

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

struct OldFile {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

bool denied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool write_in_place(int fd, std::string_view bytes, bool regular) {
  if (!regular) {
    // Blocking from here on, as after a plain open for writing.
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && write_all(fd, bytes);
  }
  // Over the old bytes and then cut, so a write that fails midway never shortens the file.
  return write_all(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
         ::fsync(fd) == 0;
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

bool fill(int fd, std::string_view bytes, const OldFile& old) {
  if (old.exists) take_over(fd, old);
  return write_all(fd, bytes) && ::fsync(fd) == 0;
}

// A save holds its temporary locked while the file has a name of ours; a sweep takes only
// files it can lock, so never one a live save still writes or is about to rename.
void lock(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

void remove_stale_temporaries(const fs::path& dir) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  const int at = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    if (!is_our_temporary(std::string_view(name))) continue;
    constexpr int HOW = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd held(::openat(at, name, O_RDONLY | HOW));
    if (!held) held.reset(::openat(at, name, O_WRONLY | HOW));  // a write-only mode taken over
    struct stat open_st {}, named_st {};
    if (!held || ::fstat(held.get(), &open_st) != 0 || !S_ISREG(open_st.st_mode) ||
        ::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    // Still the file under that name, not one that a finished save renamed away.
    if (::fstatat(at, name, &named_st, AT_SYMLINK_NOFOLLOW) == 0 &&
        named_st.st_dev == open_st.st_dev && named_st.st_ino == open_st.st_ino)
      ::unlinkat(at, name, 0);
  }
  ::closedir(listing);
}

// Gives the nameless file open at `fd` the name `to`. Through /proc when it is there;
// AT_EMPTY_PATH otherwise, which needs a privilege.
bool link_nameless(int fd, const fs::path& to) {
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
}

// The name of ours in `dir` that the nameless file at `fd` got; empty when it got none.
fs::path link_under_our_name(int fd, const fs::path& dir) {
  for (int tries = 0; tries < 8; ++tries) {
    fs::path tmp = dir / temporary_name();
    if (link_nameless(fd, tmp)) return tmp;
    if (errno != EEXIST) break;
  }
  return {};
}

// A nameless file in `dir`, so a save killed while it writes leaves nothing. None, with
// `error` set, where the file system has no such files or the folder refuses one.
Fd nameless_temporary(const fs::path& dir, mode_t mode, int& error) {
  error = 0;
#ifdef O_TMPFILE
  Fd fd(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!fd) error = errno;
  return fd;
#else
  (void)dir;
  (void)mode;
  return Fd();
#endif
}

// A named temporary in `dir`, locked. A sweep may take the file between its making and the
// lock; then it has no name left, and another is made.
Fd named_temporary(const fs::path& dir, mode_t mode, fs::path& tmp, int& error) {
  for (int tries = 0; tries < 8; ++tries) {
    tmp = dir / temporary_name();
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));
    if (!fd && errno == EEXIST) continue;
    if (!fd) {
      error = errno;
      return fd;
    }
    lock(fd.get());
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_nlink == 0) continue;
    return fd;
  }
  error = EEXIST;
  return Fd();
}

void sync_folder(const fs::path& dir) {
  const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && ::fsync(fd.get()) != 0) {
    // The rename stands; some file systems do not sync folders.
  }
}

Replaced replace(const fs::path& target, std::string_view bytes, const OldFile& old,
                 NewFile new_file) {
  const fs::path dir = folder_of(target);
  remove_stale_temporaries(dir);
  const mode_t mode = old.exists || new_file == NewFile::owner_only ? 0600 : 0666;
  int error = 0;
  fs::path tmp;
  Fd fd = nameless_temporary(dir, mode, error);
  if (denied(error)) return Replaced::refused;
  if (fd) {
    lock(fd.get());
    if (!fill(fd.get(), bytes, old)) return Replaced::failed;
    // A new file goes in under its own name at once; an old one is replaced by a rename
    // from a name of ours, which is only there for that moment.
    if (!old.exists && link_nameless(fd.get(), target)) {
      sync_folder(dir);
      return Replaced::yes;
    }
    tmp = link_under_our_name(fd.get(), dir);
    if (tmp.empty()) fd.reset();  // cannot be linked in: as where there are no such files
  }
  if (!fd) {
    fd = named_temporary(dir, mode, tmp, error);
    if (!fd) return denied(error) ? Replaced::refused : Replaced::failed;
    if (!fill(fd.get(), bytes, old)) {
      ::unlink(tmp.c_str());
      return Replaced::failed;
    }
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    error = errno;  // EPERM: a sticky folder keeps others' files from being renamed over
    ::unlink(tmp.c_str());
    return denied(error) ? Replaced::refused : Replaced::failed;
  }
  sync_folder(dir);
  return Replaced::yes;
}

bool save_to(const fs::path& target, std::string_view bytes, NewFile new_file) {
  // Opening for writing is the test the user set up (a read-only file is not replaced) and
  // the way in for what a rename cannot keep. Without blocking: a FIFO with no reader fails.
  Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return errno == ENOENT && replace(target, bytes, {}, new_file) == Replaced::yes;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  const bool regular = S_ISREG(st.st_mode);
  // A rename would swap a device or FIFO for a plain file, or split a file from its other names.
  if (!regular || st.st_nlink > 1) return write_in_place(fd.get(), bytes, regular);
  const OldFile old{true, st.st_mode & 07777, st.st_uid, st.st_gid};
  switch (replace(target, bytes, old, new_file)) {
    case Replaced::yes:
      return true;
    case Replaced::refused:
      return write_in_place(fd.get(), bytes, true);
    case Replaced::failed:
      break;
  }
  return false;
}

#endif

}  // namespace

bool write_file_replacing(const fs::path& path, std::string_view bytes, NewFile new_file) {
  if (path.filename().empty()) return false;
  try {
    const std::optional<fs::path> target = write_target(path);
    return target && save_to(*target, bytes, new_file);
  } catch (...) {
    return false;
  }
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
