/*
 * Runs the registered Google Benchmark cases and turns their times into Markdown tables that
 * compare the side named "lib" with its baselines. BenchmarkMain splits the command line into its
 * own flags and those of Google Benchmark, then runs the cases with a reporter that files one
 * Figure per case, side and argument in a Figures object. The caller's `tables` function receives
 * that object once all cases have run, and can pass it to printRatioTable or printGrowthTable.
 * Benchmark names must end in "/" and the side, since Figures splits them there.
 */
#include "gbench_ratio.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ab_harness.h"

namespace zeb_bench {

namespace {

const char* unitName(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond:
      return "ns";
    case benchmark::kMicrosecond:
      return "us";
    case benchmark::kMillisecond:
      return "ms";
    case benchmark::kSecond:
      return "s";
  }
  return "?";
}

// Collects the median of every benchmark (or its only run, when it ran
// once) while the console reporter prints as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: a reporter handed to RunSpecifiedBenchmarks
  // does not follow --benchmark_color.
  explicit CollectingReporter(Figures& figures)
      : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular),
        figures_(figures) {}

  // Called by the library with batches of finished runs. The base class prints them first, then
  // one figure is kept from each run that passes the filter below.
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      // A failed run has no usable time. It is left out of the figures, so its table rows are
      // missing, and it makes BenchmarkMain::run return 1.
      if (run.error_occurred) {
        failed_ = true;
        continue;
      }
      const bool median =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // With repetitions, the median aggregate is taken and the single repetitions are skipped.
      // With --benchmark_repetitions=1 this plain run is the one to keep.
      const bool single =
          run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      Figure figure;
      figure.time = run.GetAdjustedRealTime();
      figure.unit = unitName(run.time_unit);
      for (const auto& [name, counter] : run.counters) {
        figure.counters[name] = counter.value;
      }
      // The argument arrives as text: "1000" becomes 1000, and of "1000/8" atoll reads just the
      // first number. A benchmark without arguments is filed under 0, which the ratio table prints
      // as "-".
      const std::int64_t arg =
          run.run_name.args.empty() ? 0 : std::atoll(run.run_name.args.c_str());
      figures_.add(run.run_name.function_name, arg, std::move(figure));
    }
  }

  bool failed() const { return failed_; }

 private:
  Figures& figures_;
  bool failed_ = false;
};

// Fewer decimals as the number grows: 9.5 gives "9.50 ns", 123.4 gives "123.4 ns" and 1500 gives
// "1500 ns".
std::string formatTime(double time, const std::string& unit) {
  return fixed(time, time < 10 ? 2 : (time < 1000 ? 1 : 0)) + " " + unit;
}

// Shortens exact multiples only, in decimal steps: 1000000 gives "1M", 1500000 gives "1500k" and
// 1500 stays "1500".
std::string formatCount(std::int64_t count) {
  if (count >= 1000000 && count % 1000000 == 0) {
    return std::to_string(count / 1000000) + "M";
  }
  if (count >= 1000 && count % 1000 == 0) {
    return std::to_string(count / 1000) + "k";
  }
  return std::to_string(count);
}

// Including the slash in the comparison keeps group "map" from matching "map2/find". The tables
// rely on this test when they cut group.size() + 1 characters off the case name.
bool inGroup(const std::string& testCase, const std::string& group) {
  return testCase.compare(0, group.size() + 1, group + "/") == 0;
}

}  // namespace

// Orders by case, then side, then argument. All three take part, so figures that differ in any one
// of them stay apart.
bool Figures::Key::operator<(const Key& other) const {
  if (testCase != other.testCase) return testCase < other.testCase;
  if (side != other.side) return side < other.side;
  return arg < other.arg;
}

// Splits at the last slash: "map/find/lib" is case "map/find", side "lib". A name without a slash
// gets an empty side. A second figure for the same key replaces the first.
void Figures::add(const std::string& name, std::int64_t arg, Figure figure) {
  const std::size_t slash = name.rfind('/');
  const std::string testCase =
      slash == std::string::npos ? name : name.substr(0, slash);
  const std::string side =
      slash == std::string::npos ? std::string() : name.substr(slash + 1);
  // order_ remembers the cases as they were first reported, because figures_ is keyed by name.
  if (std::find(order_.begin(), order_.end(), testCase) == order_.end()) {
    order_.push_back(testCase);
  }
  figures_[Key{testCase, side, arg}] = std::move(figure);
}

// Returns null when there is no such figure. The pointer refers to an entry inside this object and
// must not outlive it.
const Figure* Figures::find(const std::string& testCase,
                            const std::string& side, std::int64_t arg) const {
  const auto found = figures_.find(Key{testCase, side, arg});
  return found == figures_.end() ? nullptr : &found->second;
}

std::vector<std::string> Figures::cases() const { return order_; }

// Lists the sides other than "lib" that have a figure for the case, with any argument. A side may
// lack some arguments, so callers still have to check what find returns.
std::vector<std::string> Figures::baselines(const std::string& testCase) const {
  std::vector<std::string> sides;
  for (const auto& [key, figure] : figures_) {
    if (key.testCase == testCase && key.side != "lib" &&
        std::find(sides.begin(), sides.end(), key.side) == sides.end()) {
      sides.push_back(key.side);
    }
  }
  return sides;
}

std::vector<std::int64_t> Figures::args(const std::string& testCase) const {
  std::vector<std::int64_t> args;
  for (const auto& [key, figure] : figures_) {
    if (key.testCase == testCase &&
        std::find(args.begin(), args.end(), key.arg) == args.end()) {
      args.push_back(key.arg);
    }
  }
  std::sort(args.begin(), args.end());
  return args;
}

BenchmarkMain::BenchmarkMain(int argc, char** argv, int repetitions) {
  args_.push_back(argc > 0 ? argv[0] : "benchmark");
  // Defaults first: a flag given on the command line comes later and wins.
  args_.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
  args_.push_back("--benchmark_enable_random_interleaving=true");
  args_.push_back("--benchmark_report_aggregates_only=true");
  args_.push_back("--benchmark_min_time=0.1");
  for (int i = 1; i < argc; ++i) {
    // "--zeb_sizes=1K,4K" is stored as "sizes" with the value "1K,4K", and a flag without '=' gets
    // an empty value. These flags are kept away from Google Benchmark, which would report them as
    // unrecognized.
    const std::string arg = argv[i];
    if (arg.compare(0, 6, "--zeb_") == 0) {
      const std::size_t equals = arg.find('=');
      flags_[arg.substr(
          6, equals == std::string::npos ? std::string::npos : equals - 6)] =
          equals == std::string::npos ? std::string() : arg.substr(equals + 1);
    } else {
      args_.push_back(arg);
    }
  }
}

// The fallback applies only when the flag is absent; a flag given without a value returns the
// empty string.
std::string BenchmarkMain::flag(const std::string& name,
                                const std::string& fallback) const {
  const auto found = flags_.find(name);
  return found == flags_.end() ? fallback : found->second;
}

// parseList reads the suffixes as binary, so "10K" means 10240 here, while the k that formatCount
// prints stands for 1000. A malformed or empty list ends the program with status 2.
std::vector<std::int64_t> BenchmarkMain::sizes(
    const std::string& name, const std::string& fallback) const {
  std::vector<std::uint64_t> values;
  if (!parseList(flag(name, fallback), values)) {
    std::fprintf(stderr, "bad --zeb_%s list\n", name.c_str());
    std::exit(2);
  }
  return std::vector<std::int64_t>(values.begin(), values.end());
}

int BenchmarkMain::run(const std::string& title,
                       const std::function<void(const Figures&)>& tables) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args_, so args_ must not change while argv is in use.
  // The closing null is added after argc is taken and is not counted.
  for (std::string& arg : args_) argv.push_back(arg.data());
  int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  benchmark::Initialize(&argc, argv.data());
  // Initialize removes the flags it knows and lowers argc, so whatever remains beyond the program
  // name is an error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv.data())) return 2;

  Figures figures;
  CollectingReporter reporter(figures);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n# %s\n\n", title.c_str());
  printMachineLine();
  std::printf("\n");
  // The tables come after all runs, since a ratio needs both of its sides.
  tables(figures);
  std::fflush(stdout);
  return reporter.failed() ? 1 : 0;
}

void printMachineLine() {
  const MachineInfo machine = machineInfo();
  std::printf("date %s; %u cores; %s; %s\n", machine.date.c_str(),
              machine.cores, machine.compiler.c_str(),
              machine.platform.c_str());
}

// Prints one row per case, argument and baseline. The ratio is library time over baseline time, so
// lower is better, the opposite of speedRatio in ab_harness.h. With a maxRatio of 1.5, 120 ns
// against 100 ns gives 1.20 and is met, while 160 ns gives 1.60 and is missed. The times are
// divided as they are, so both sides must use the same time unit.
void printRatioTable(const Figures& figures, const std::string& group,
                     double maxRatio,
                     const std::vector<std::string>& references) {
  const std::string goal =
      maxRatio > 0 ? "goal <= " + fixed(maxRatio, 1) + "x" : "goal";
  Table table({"operation", "bitmaps", "library", "baseline", "baseline time",
               "ratio", goal});
  for (const std::string& testCase : figures.cases()) {
    if (!inGroup(testCase, group)) continue;
    for (const std::int64_t arg : figures.args(testCase)) {
      const Figure* library = figures.find(testCase, "lib", arg);
      if (library == nullptr) continue;
      for (const std::string& side : figures.baselines(testCase)) {
        const Figure* baseline = figures.find(testCase, side, arg);
        if (baseline == nullptr) continue;
        const double ratio =
            baseline->time > 0 ? library->time / baseline->time : 0;
        const bool reference = std::find(references.begin(), references.end(),
                                         side) != references.end();
        // A maxRatio of 0 or less means there is no goal. Sides listed in `references` are shown
        // for comparison and are not judged.
        const std::string verdict =
            maxRatio <= 0
                ? "-"
                : (reference ? "reference"
                             : (ratio <= maxRatio ? "met" : "MISSED"));
        table.add({testCase.substr(group.size() + 1),
                   arg > 0 ? formatCount(arg) : "-",
                   formatTime(library->time, library->unit), side,
                   formatTime(baseline->time, baseline->unit), fixed(ratio, 2),
                   verdict});
      }
    }
  }
  std::printf("%s\n", table.str().c_str());
}

// Compares each larger argument with the smallest one. From 1000 to 10000 the logarithm grows by 4
// / 3 = 1.33, so with a maxOverLog of 1.5 the time may double: 100 ns to 180 ns is met, 100 ns to
// 250 ns is missed.
void printGrowthTable(const Figures& figures, const std::string& group,
                      double maxOverLog) {
  Table table({"operation", "side", "bitmaps", "time", "growth", "log growth",
               "goal: grows with log"});
  for (const std::string& testCase : figures.cases()) {
    if (!inGroup(testCase, group)) continue;
    const std::vector<std::int64_t> args = figures.args(testCase);
    // Growth needs two sizes, and a smallest size of 1 would make the logarithm in the divisor 0.
    if (args.size() < 2 || args.front() < 2) continue;
    std::vector<std::string> sides = {"lib"};
    for (const std::string& side : figures.baselines(testCase))
      sides.push_back(side);
    for (const std::string& side : sides) {
      const Figure* first = figures.find(testCase, side, args.front());
      // Without a positive time at the smallest size there is nothing to divide by, so the side
      // gets no rows.
      if (first == nullptr || first->time <= 0) continue;
      for (std::size_t i = 1; i < args.size(); ++i) {
        const Figure* figure = figures.find(testCase, side, args[i]);
        if (figure == nullptr) continue;
        const double growth = figure->time / first->time;
        const double logGrowth = std::log(static_cast<double>(args[i])) /
                                 std::log(static_cast<double>(args.front()));
        // Only the library is held to the goal; the baselines' growth is there to compare with.
        const std::string verdict =
            side != "lib"
                ? "-"
                : (growth <= maxOverLog * logGrowth ? "met" : "MISSED");
        table.add({testCase.substr(group.size() + 1), side,
                   formatCount(args.front()) + " -> " + formatCount(args[i]),
                   formatTime(figure->time, figure->unit), fixed(growth, 2),
                   fixed(logGrowth, 2), verdict});
      }
    }
  }
  std::printf("%s\n", table.str().c_str());
}

}  // namespace zeb_bench
