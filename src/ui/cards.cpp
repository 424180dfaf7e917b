#include "core/varnoll.h"

// Placeholder bodies until this file is written.
std::string Varnoll::section(const std::string&, const std::string&, const std::string&) { return {}; }
std::string Varnoll::group(const std::string&, const std::string&, const std::string&) { return {}; }
std::string Varnoll::lbl(const std::string&, const std::string&, tk::Words) { return {}; }
void Varnoll::show_info(const std::string&) {}
