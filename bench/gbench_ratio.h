// Google Benchmark programs whose figures come in pairs: the library and a
// baseline, named "<group>/<case>/lib" and "<group>/<case>/<baseline>".
// With the defaults set here every benchmark runs several times, the
// repetitions of all benchmarks randomly interleaved, so that the library and
// its baselines alternate; the median of each is kept and, after the usual
// console output, the pairs are printed as ratio tables.
#ifndef BENCH_GBENCH_RATIO_H_
#define BENCH_GBENCH_RATIO_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zeb_bench {

// The median of one benchmark with one argument.
struct Figure {
  double time = 0;   // per iteration, in `unit`
  std::string unit;  // "ns", "us", "ms" or "s"
  std::map<std::string, double> counters;
};

class Figures {
 public:
  void add(const std::string& name, std::int64_t arg, Figure figure);
  const Figure* find(const std::string& testCase, const std::string& side,
                     std::int64_t arg) const;
  // In the order the benchmarks first reported.
  std::vector<std::string> cases() const;
  std::vector<std::string> baselines(const std::string& testCase) const;
  std::vector<std::int64_t> args(const std::string& testCase) const;

 private:
  struct Key {
    std::string testCase;
    std::string side;
    std::int64_t arg;
    bool operator<(const Key& other) const;
  };
  std::map<Key, Figure> figures_;
  std::vector<std::string> order_;
};

// The program's own "--zeb_<name>=<value>" flags; the rest goes to Google
// Benchmark, after defaults that a command-line flag overrides.
class BenchmarkMain {
 public:
  BenchmarkMain(int argc, char** argv, int repetitions = 7);
  std::string flag(const std::string& name, const std::string& fallback) const;
  // Sizes from a flag such as "--zeb_sizes=1000,100000".
  std::vector<std::int64_t> sizes(const std::string& name,
                                  const std::string& fallback) const;

  // Runs the registered benchmarks, then hands their medians to `tables`.
  // Returns the exit code.
  int run(const std::string& title,
          const std::function<void(const Figures&)>& tables);

 private:
  std::vector<std::string> args_;
  std::map<std::string, std::string> flags_;
};

// Prints one row per (case, argument, baseline): library time, baseline
// time, their ratio, and, where `maxRatio` is positive, whether the ratio
// stays within it. Baselines named in `references` are shown for
// comparison and not judged.
void printRatioTable(const Figures& figures, const std::string& group,
                     double maxRatio,
                     const std::vector<std::string>& references = {});

// Prints how each case's time grows from its smallest argument to the
// others, against the growth of the logarithm, for the library and its
// baselines. The library's growth is judged against `maxOverLog` times the
// logarithm's.
void printGrowthTable(const Figures& figures, const std::string& group,
                      double maxOverLog);

void printMachineLine();

}  // namespace zeb_bench

#endif  // BENCH_GBENCH_RATIO_H_
