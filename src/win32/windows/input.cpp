#include "win32/win32.h"

// Synthetic input on Windows borrows nothing that needs giving back.
void win32::end_input() {}

// Windows has no display connection to lose; the program's window ends with the session.
void win32::end_on_lost_display() {}
