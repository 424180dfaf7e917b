// Whole-file reads with a size cap, and writes that keep the old file whole where they can.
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

// Writes `bytes` as the file at `path`, keeping what the user set up around it:
// - a symbolic link stays, and the file it leads to is written (made when it is missing);
// - a file that opening for writing would refuse (read-only, say) is not written, nor is a
//   FIFO with no reader (without waiting for one);
// - what a rename cannot keep is written in place, as opening it for writing does: a
//   device, FIFO or socket, a file with more than one hard link, and a file whose folder
//   may not take a new file;
// - any other file is replaced: the bytes go to a temporary file beside it (nameless where
//   the file system has those), are flushed to the disk and renamed over it, and the folder
//   is synced. It keeps its mode (and its owner, where that may be given); a new file is
//   made as `new_file` says.
// A replace that fails, or is killed at any point, keeps the old file whole; a temporary
// that a killed save left is removed by the next save into that folder. False on any
// failure.
bool write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                          NewFile new_file = NewFile::as_umask);

// Makes the folder `dir`, and any missing folder above it, when it does not exist; `dir`
// itself only for its owner (0700 on POSIX), the ones above as usual. An existing folder
// is left as it is. True when `dir` is a folder afterwards.
bool create_owner_only_folder(const std::filesystem::path& dir);
