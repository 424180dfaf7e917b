#include "core/varnoll.h"

// Placeholder bodies until this file is written.
void Varnoll::tick() {}
void Varnoll::refresh_status() {}
