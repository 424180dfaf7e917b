#include "win32/win32.h"

// Synthetic input on Windows borrows nothing that needs giving back.
void win32::end_input() {}
