// Where the program lives. Everything is next to the executable, never relative to the
// working directory, so a start from a shortcut or another folder finds the same files.
#pragma once

#include <filesystem>
#include <string>

// The folder that holds the running executable, worked out anew at every call.
std::filesystem::path app_dir();

// A file shipped beside the program ("icon.ico").
std::filesystem::path resource_path(const std::string& name);

// The macro folder and the settings file, fixed once at start-up by init_paths().
extern std::filesystem::path MACRO_DIR;
extern std::filesystem::path SETTINGS_FILE;
void init_paths();
