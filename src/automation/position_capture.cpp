#include "core/varnoll.h"

// Placeholder bodies until this file is written.
void Varnoll::grab_position() {}
void Varnoll::_countdown(int) {}
