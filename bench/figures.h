// Small helpers the benches share: order statistics, CPU time, the machine's load.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace bench {

// Nearest rank: the smallest value with at least q of the samples at or below it.
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t rank = static_cast<std::size_t>(q * static_cast<double>(v.size()) + 0.999999);
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

struct Spread {
  double median = 0, p99 = 0, max = 0;
};

inline Spread spread(const std::vector<double>& v) {
  return {quantile(v, 0.5), quantile(v, 0.99), quantile(v, 1.0)};
}

// utime + stime, in seconds, of a process or of one thread: "/proc/PID/stat" or
// "/proc/self/task/TID/stat". 0 when it cannot be read.
inline double cpu_seconds(const std::string& stat_path) {
  std::ifstream in(stat_path);
  std::string line;
  if (!std::getline(in, line) || line.rfind(')') == std::string::npos) return 0;
  // The command name may hold blanks; the fields after it are plain.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline double process_cpu(pid_t pid) {
  return cpu_seconds("/proc/" + std::to_string(pid) + "/stat");
}

// The shared machine's load, to print beside each run's figures.
inline std::string loadavg() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace bench
