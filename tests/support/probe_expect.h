// Test checks on what a probe window received.
#pragma once

#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include "support/probe_window.h"

namespace testsupport {

// Checks that `e` is a button event of `type` for `button` at the root position (x, y).
inline void expect_button(const ProbeEvent& e, int type, unsigned button, int x, int y) {
  EXPECT_EQ(e.type, type);
  EXPECT_EQ(e.detail, button);
  EXPECT_EQ(e.x_root, x);
  EXPECT_EQ(e.y_root, y);
}

}  // namespace testsupport
