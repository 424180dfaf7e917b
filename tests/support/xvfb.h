// A private X server for the tests of one process.
#pragma once

#include <string>

namespace testsupport {

// Starts Xvfb on a free display number the first time it is called, points DISPLAY at it
// and returns the display name (":N"). The server ends with the process.
// Aborts the test process when Xvfb cannot be started: such a test cannot mean anything.
const std::string& ensure_display();

}  // namespace testsupport
