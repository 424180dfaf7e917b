// Every seed of the fuzz targets and every input they once failed on, replayed on each run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/round_trip.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `check` on every file of fuzz/seeds/<target> and fuzz/regressions/<target>.
template <typename Check>
void replay(const std::string& target, Check check) {
  std::size_t seeds = 0;
  for (const char* kind : {"seeds", "regressions"}) {
    const fs::path folder = fs::path(VARNOLL_FUZZ_DIR) / kind / target;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(check(slurp(entry.path())), "") << entry.path();
      if (std::string(kind) == "seeds") ++seeds;
    }
  }
  EXPECT_GT(seeds, 0u) << "no seeds for " << target;
}

}  // namespace

TEST(FuzzRoundTrip, SettingsFilesKeepTheirRecordThroughASave) {
  replay("settings", fuzz::settings_round_trip);
}

TEST(FuzzRoundTrip, MacroFilesKeepTheirEventsThroughASaveInPureAscii) {
  replay("macro_file", fuzz::macro_round_trip);
}
