#include "core/varnoll.h"

// Placeholder bodies until this file is written.
void Varnoll::resolve_hotkey_conflicts() {}
void Varnoll::_sync_hotkey() {}
void Varnoll::refresh_hotkey_choices() {}
void Varnoll::update_hint() {}
