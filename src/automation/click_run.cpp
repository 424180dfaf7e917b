#include "core/varnoll.h"

// Placeholder bodies until this file is written.
void Varnoll::start_clicking() {}
void Varnoll::stop_clicking() {}
void Varnoll::toggle() {}
double Varnoll::interval_seconds() { return 0.1; }
void Varnoll::click_loop(ClickSnapshot) {}
