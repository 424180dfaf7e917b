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

// Replaces the file at `path` with `bytes`: written to a fresh temporary file in the same
// folder, flushed to the disk, then renamed over `path`. False on any failure; the file at
// `path` is then as it was and the temporary file is gone.
bool write_file_replacing(const std::filesystem::path& path, std::string_view bytes);
