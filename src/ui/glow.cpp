#include "core/varnoll.h"

// Placeholder bodies until this file is written.
void Varnoll::apply_topmost() {}
void Varnoll::glow_loop() {}
