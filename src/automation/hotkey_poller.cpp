#include "core/varnoll.h"

// Placeholder bodies until this file is written.
void Varnoll::hotkey_loop() {}
