#include "core/varnoll.h"

// The macro recorder is not part of this build yet: its hotkey does nothing for now.
void Varnoll::toggle_record() {}
void Varnoll::toggle_play() {}
