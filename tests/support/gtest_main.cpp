// The main of every test program that talks to X. Like the program itself, it ends without
// running static destructors: workers of the application object may still be inside their
// last step when the tests are done, and must not find the world torn down under them.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(status);
}
