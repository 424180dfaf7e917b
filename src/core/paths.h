// Where the program lives. Everything is next to the executable, never relative to the
// working directory, so a start from a shortcut or another folder finds the same files.
#pragma once

#include <filesystem>
#include <string>

// The folder that holds the running executable, worked out anew at every call.
std::filesystem::path app_dir();

// `dir` in a form that Tcl and Tk can name files by, empty when it has none. Tcl 8.6 holds
// text as 16-bit units and splits a character beyond U+FFFF into two halves that no file
// name matches, so on Windows such a folder is given in its short (8.3) form, which names
// the same files; a volume without short names has no usable form.
std::filesystem::path tcl_form(const std::filesystem::path& dir);

// The program folder as tcl_form gives it. The settings file and the macro folder keep the
// long names.
std::filesystem::path tcl_program_dir();

// A file shipped beside the program ("icon.ico"), named for Tk: in the folder that
// tcl_program_dir gives, or app_dir when that is empty.
std::filesystem::path resource_path(const std::string& name);

// The macro folder and the settings file, fixed once at start-up by init_paths().
extern std::filesystem::path MACRO_DIR;
extern std::filesystem::path SETTINGS_FILE;
void init_paths();
