// Small helpers the benchmarks share: order statistics, the machine's load, CPU time.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/types.h>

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

// The first three fields of /proc/loadavg: the machine is shared, so every figure goes
// with the load it was taken under.
inline std::string loadavg() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

inline void print_load(const char* when) { std::printf("load (1, 5, 15 min) %s: %s\n", when, loadavg().c_str()); }

// CPU time of every thread of a process so far, in seconds, from the scheduler's own
// nanosecond count (the clock-tick figures of /proc/PID/stat are 10 ms coarse).
inline double cpu_seconds(pid_t pid) {
  double total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += static_cast<double>(ns) / 1e9;
  }
  return total;
}

// CPU time of one thread of this process so far, in seconds (its id as gettid gives it).
inline double thread_cpu_seconds(long tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  unsigned long long ns = 0;
  in >> ns;
  return static_cast<double>(ns) / 1e9;
}

// The resident set of a process, in KiB; 0 when it cannot be read.
inline long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

inline const char* met(bool ok) { return ok ? "met" : "NOT met"; }

}  // namespace bench
