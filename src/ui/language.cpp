#include "core/varnoll.h"

// Placeholder bodies until this file is written.
std::string Varnoll::make_flag(const std::string&, const std::string&) { return {}; }
void Varnoll::set_lang(const std::string&) {}
void Varnoll::apply_language() {}
