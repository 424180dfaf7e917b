// Whole-file reads with a size cap, and writes that never leave a half-written file behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file's bytes, or none when there is no regular file at `path`, it cannot be read or it
// holds more than `max_bytes`.
std::optional<std::string> read_file_capped(const std::filesystem::path& path,
                                            std::size_t max_bytes);

// Who may read a file that a write creates (on POSIX; Windows has no mode bits to set).
enum class NewFile {
  as_umask,    // 0666 less the umask, as fopen makes it
  owner_only,  // 0600
};

// Replaces the file at `path` with `bytes`, keeping what the user set up around it:
// - a symbolic link stays, and the file it leads to is replaced (made when it is missing);
// - a file that exists keeps its mode (and its owner, where that may be given);
//   a new file is made as `new_file` says;
// - a file that opening for writing would refuse (read-only, say) is not replaced.
// The bytes go to a temporary file beside that file, with a short name of its own (so any
// name the file system takes works), are flushed to the disk and renamed over it. False on
// any failure; the file is then as it was and the temporary file is gone.
bool write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                          NewFile new_file = NewFile::as_umask);

// Makes the folder `dir`, and any missing folder above it, when it does not exist; `dir`
// itself only for its owner (0700 on POSIX), the ones above as usual. An existing folder
// is left as it is. True when `dir` is a folder afterwards.
bool create_owner_only_folder(const std::filesystem::path& dir);
