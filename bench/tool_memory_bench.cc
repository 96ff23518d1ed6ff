// The zeb tool's peak resident memory while it moves one large bitmap: the
// four commands that carry pixel data (write, read, import, export) on a
// gray bitmap of 1 GiB by default; write, read and import of a bitmap of
// one row of 2147483647 pixels (the longest a stream takes); and the import
// of small PNGs that declare a chunk of 2^31-1 bytes or a row of 2147483647
// pixels, which are refused; and `zeb sheet` of them all, which reads each
// bitmap whole for its picture. Each run is a zeb process of its own;
// its peak resident set comes from the kernel (wait4's ru_maxrss), so it
// counts everything the process touched: code, libraries, buffers. The
// data path moves a fixed-size buffer at a time, so the figure must not
// grow with the bitmap; the goal is 64 MiB.
//
//   zeb_bench_tool_memory [--zeb_side=32768] [--zeb_row=2147483647]
//                         [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gbench_ratio.h"

extern char** environ;

namespace zeb_bench {
namespace {

namespace fs = std::filesystem;

constexpr double kGoalMiB = 64;

struct Setting {
  std::string zeb;
  fs::path work;
  std::int64_t side = 0;
  std::int64_t row = 0;  // the width of the bitmap of one row
};

Setting& setting() {
  static Setting value;
  return value;
}

struct ChildRun {
  int status = -1;
  double peakMiB = 0;
  double seconds = 0;
};

// Runs zeb with `arguments`, standard input from `input` (or /dev/null),
// standard output to /dev/null.
ChildRun runZeb(const std::vector<std::string>& arguments,
                const std::string& input) {
  std::vector<std::string> all{setting().zeb, "--store",
                               (setting().work / "store").string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(),
                  environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
    }
  }
  run.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string sideText() { return std::to_string(setting().side); }

// One command per benchmark; its output file (if any) goes again after it.
// `status` is the exit status it must end with (1: a refused picture).
void toolMemory(benchmark::State& state, std::vector<std::string> arguments,
                std::string input, std::string output, int status,
                double dataMiB) {
  ChildRun run;
  for (auto _ : state) {
    run = runZeb(arguments, input);
    state.SetIterationTime(run.seconds);
    if (!output.empty()) fs::remove(output);
    if (run.status != status) {
      state.SkipWithError("zeb did not end as it should");
      return;
    }
  }
  state.counters["peak_rss_MiB"] = run.peakMiB;
  state.counters["data_MiB"] = dataMiB;
}

void printMemoryTable(const Figures& figures) {
  std::printf(
      "\n# Peak resident memory of one zeb run, gray bitmaps of %sx%s and "
      "%lldx1 pixels\n\n",
      sideText().c_str(), sideText().c_str(),
      static_cast<long long>(setting().row));
  std::printf("| command | pixel data | peak resident | goal | met |\n");
  std::printf("|---|---:|---:|---:|---|\n");
  for (const std::string& testCase : figures.cases()) {
    const Figure* figure = figures.find(testCase, "zeb", setting().side);
    if (figure == nullptr) continue;
    const double peak = figure->counters.at("peak_rss_MiB");
    std::printf("| %s | %.2f MiB | %.1f MiB | %.0f MiB | %s |\n",
                testCase.c_str(), figure->counters.at("data_MiB"), peak,
                kGoalMiB, peak <= kGoalMiB ? "yes" : "NO");
  }
  printMachineLine();
}

// A sparse file: `header`, then `bytes` that read as zeros.
void makeSparse(const fs::path& path, const std::string& header,
                std::int64_t bytes) {
  {
    std::ofstream file(path, std::ios::binary);
    file << header;
  }
  fs::resize_file(path, header.size() + static_cast<std::uintmax_t>(bytes));
}

// The store with two bitmaps of the size asked for, already whole, one of
// one long row and one of 16x16 for the small PNGs, and the inputs: raw
// data and PGMs, all sparse (holes read as zeros).
bool prepare(const std::string& zeb, std::int64_t side, std::int64_t row) {
  std::random_device device;
  Setting& value = setting();
  value.zeb = zeb;
  value.side = side;
  value.row = row;
  value.work = fs::temp_directory_path() /
               ("zeb_bench_tool_memory_" + std::to_string(device()));
  fs::create_directories(value.work);
  const std::int64_t bytes = side * side;
  const fs::path raw = value.work / "in.bin";
  const fs::path picture = value.work / "in.pgm";
  { std::ofstream file(raw, std::ios::binary); }
  fs::resize_file(raw, static_cast<std::uintmax_t>(bytes));
  const std::string header = "P5\n" + sideText() + " " + sideText() + "\n255\n";
  {
    std::ofstream file(picture, std::ios::binary);
    file << header;
  }
  fs::resize_file(picture, header.size() + static_cast<std::uintmax_t>(bytes));
  makeSparse(value.work / "row.bin", "", value.row);
  makeSparse(value.work / "row.pgm",
             "P5\n" + std::to_string(value.row) + " 1\n255\n", value.row);
  const std::string size = sideText() + "x" + sideText();
  return runZeb({"new", "3", "gray", std::to_string(value.row) + "x1"}, "")
                 .status == 0 &&
         runZeb({"new", "4", "gray", "16x16"}, "").status == 0 &&
         runZeb({"write", "3"}, (value.work / "row.bin").string()).status ==
             0 &&
         runZeb({"new", "1", "gray", size}, "").status == 0 &&
         runZeb({"new", "2", "gray", size}, "").status == 0 &&
         runZeb({"write", "1"}, raw.string()).status == 0 &&
         runZeb({"import", "2", picture.string()}, "").status == 0;
}

}  // namespace
}  // namespace zeb_bench

int main(int argc, char** argv) {
  using zeb_bench::setting;
  // One run of each command is the figure; repetitions only add time.
  zeb_bench::BenchmarkMain program(argc, argv, 1);
  const std::string self =
      std::filesystem::canonical("/proc/self/exe").string();
  const std::string zeb = self.substr(0, self.find_last_of('/')) + "/zeb";
  const std::int64_t side = std::stoll(program.flag("side", "32768"));
  const std::int64_t row = std::stoll(program.flag("row", "2147483647"));
  if (!zeb_bench::prepare(zeb, side, row)) {
    std::fprintf(stderr, "cannot prepare the store with %s\n", zeb.c_str());
    return 1;
  }
  const std::string work = setting().work.string();
  const std::string pictures = ZEB_IMPORT_PICTURES;
  const double squareMiB =
      static_cast<double>(side) * static_cast<double>(side) / (1 << 20);
  const double rowMiB = static_cast<double>(row) / (1 << 20);
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    int status;
    double dataMiB;
  } cases[] = {
      {"write", {"write", "1"}, work + "/in.bin", "", 0, squareMiB},
      {"read",
       {"read", "1", work + "/out.bin"},
       "",
       work + "/out.bin",
       0,
       squareMiB},
      {"import", {"import", "2", work + "/in.pgm"}, "", "", 0, squareMiB},
      {"export",
       {"export", "2", work + "/out.pgm"},
       "",
       work + "/out.pgm",
       0,
       squareMiB},
      {"write_row", {"write", "3"}, work + "/row.bin", "", 0, rowMiB},
      {"read_row",
       {"read", "3", work + "/out.bin"},
       "",
       work + "/out.bin",
       0,
       rowMiB},
      {"import_row", {"import", "3", work + "/row.pgm"}, "", "", 0, rowMiB},
      // The page of every bitmap above, each read whole for its picture.
      {"sheet",
       {"sheet", "--size", "1024", "--out", work + "/sheet.html"},
       "",
       work + "/sheet.html",
       0,
       2 * squareMiB + rowMiB},
      // 44 bytes, a tEXt chunk of 2^31-1 bytes declared: refused.
      {"import_png_text_chunk",
       {"import", "4", pictures + "/png_huge_tEXt.png"},
       "",
       "",
       1,
       0},
      // 1 KiB, a row of 2147483647 pixels declared: refused.
      {"import_png_row",
       {"import", "3", pictures + "/png_wide.png"},
       "",
       "",
       1,
       0},
  };
  for (const auto& each : cases) {
    benchmark::RegisterBenchmark(
        (std::string("ToolMemory/") + each.name + "/zeb").c_str(),
        zeb_bench::toolMemory, each.arguments, each.input, each.output,
        each.status, each.dataMiB)
        ->Arg(side)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  const int status = program.run("zeb: peak resident memory per command",
                                 zeb_bench::printMemoryTable);
  std::error_code ignored;
  std::filesystem::remove_all(setting().work, ignored);
  return status;
}
