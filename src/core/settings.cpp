#include "core/varnoll.h"

// Placeholder bodies until this file is written.
std::vector<std::pair<std::string, std::string>> Varnoll::collect_settings() const { return {}; }
void Varnoll::save_settings() {}
void Varnoll::load_settings() {}
