// save_loop FILE BYTES: saves FILE over and over, in turn as BYTES times 'a' and as BYTES
// times 'b' and 4096 more, until it is killed; for the tests of a save killed midway.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_loop FILE BYTES\n");
    return 2;
  }
  const std::size_t size = std::strtoul(argv[2], nullptr, 10);
  const std::string contents[] = {std::string(size, 'a'), std::string(size + 4096, 'b')};
  for (unsigned n = 0;; ++n)
    if (!write_file_replacing(argv[1], contents[n % 2])) return 1;
}
