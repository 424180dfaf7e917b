// The main of every test program that talks to X. Like the program itself, it ends through
// end_process: workers of the application object may still be inside their last step when
// the tests are done, and must not find the world torn down under them.
#include <gtest/gtest.h>

#include "core/end_process.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  end_process(RUN_ALL_TESTS());
}
