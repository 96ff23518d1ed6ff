// A small portable harness for benchmarks whose headline figure is a ratio
// against a baseline measured in the same run: the library (A) and the
// baseline (B) run in rounds, A-B then B-A, so that drift, other load on the
// machine and whatever one pass leaves to the next (dirty pages being
// written back) fall on both alike. The median of each side is kept, and the
// ratio is the median of the rounds' ratios: a round's two passes run a few
// milliseconds apart, so a burst of load elsewhere moves both.
#ifndef BENCH_AB_HARNESS_H_
#define BENCH_AB_HARNESS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zeb_bench {

// One timed pass; returns its duration in seconds.
using TimedPass = std::function<double()>;

struct AbResult {
  std::vector<double> library;  // seconds per pass, in run order
  std::vector<double> baseline;
  double libraryMedian = 0;
  double baselineMedian = 0;
  // Median over the rounds of baseline time / library time: above 1 the
  // library is faster.
  double speedRatio = 0;
};

// Runs `runs` rounds of one pass each of `library` and `baseline`, the
// order swapped every round, after one untimed pass of each. An odd `runs`
// is rounded up, so that each side goes first equally often.
AbResult runAlternated(int runs, const TimedPass& library,
                       const TimedPass& baseline);

double median(std::vector<double> values);

// Seconds on a monotonic clock, from an arbitrary start.
double now();

// "256M", "64K", "1G", "4096": a byte count with an optional binary suffix.
// Returns false on anything else.
bool parseSize(const std::string& text, std::uint64_t& bytes);
// "1,2,4,8" into numbers; false on an empty or malformed list.
bool parseList(const std::string& text, std::vector<std::uint64_t>& values);
// "64 KiB", "1 MiB", "34799360 B".
std::string formatSize(std::uint64_t bytes);

// Where and how the figures were taken: date, cores, compiler, platform.
struct MachineInfo {
  std::string date;
  unsigned cores = 0;
  std::string compiler;
  std::string platform;
};
MachineInfo machineInfo();

// A Markdown table, so that the output can go into the docs as it is.
class Table {
 public:
  explicit Table(std::vector<std::string> header);
  void add(std::vector<std::string> row);
  std::string str() const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

// "%.*f" of `value`.
std::string fixed(double value, int decimals);

}  // namespace zeb_bench

#endif  // BENCH_AB_HARNESS_H_
