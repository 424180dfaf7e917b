// Any bytes as a macro file: reading never fails loudly, and what it reads survives a save as
// pure ASCII.
#include "fuzz/fuzz_target.h"
#include "fuzz/round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::require(fuzz::macro_round_trip(fuzz::as_text(data, size)));
  return 0;
}
