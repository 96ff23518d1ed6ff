// The zeb tool's peak resident memory while it moves one large bitmap: the
// four commands that carry pixel data (write, read, import, export) on a
// gray bitmap of 1 GiB by default; write, read and import of a bitmap of
// one row of 2147483647 pixels (the longest a stream takes); and the import
// of small PNGs that declare a chunk of 2^31-1 bytes or a row of 2147483647
// pixels, which are refused; the import of a gray TIFF stored as one
// strip (8192x24576 by default, smooth with noise), deflated and in LZW
// (by libtiff's tiffcp), and of one page of a TIFF of 1000001 pages, and
// of that TIFF without --page (refused, its pages counted); and `zeb sheet`
// of those bitmaps, which reads each bitmap whole for its picture. Each
// run is a zeb process of its own; its peak resident set comes from the
// kernel (wait4's ru_maxrss), so it counts everything the process touched:
// code, libraries, buffers. The data path moves a fixed-size buffer at a
// time, so the figure must not grow with the bitmap; the goal is 64 MiB.
//
//   zeb_bench_tool_memory [--zeb_side=32768] [--zeb_row=2147483647]
//                         [--zeb_strip=8192x24576] [--zeb_pages=1000001]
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
  std::int64_t stripWidth = 0;
  std::int64_t stripHeight = 0;
  std::int64_t pages = 0;
  bool tiffcp = false;  // the strip TIFFs were made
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

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}
void put32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A little-endian gray TIFF page of one uncompressed strip at `pixels`,
// linked to `next`: its directory.
std::string grayPage(std::int64_t width, std::int64_t height,
                     std::uint64_t pixels, std::uint64_t next) {
  const struct {
    unsigned tag;
    std::uint64_t value;
  } entries[] = {{256, static_cast<std::uint64_t>(width)},
                 {257, static_cast<std::uint64_t>(height)},
                 {258, 8},
                 {259, 1},
                 {262, 1},
                 {273, pixels},
                 {277, 1},
                 {278, static_cast<std::uint64_t>(height)},
                 {279, static_cast<std::uint64_t>(width * height)}};
  std::string out;
  put16(out, sizeof entries / sizeof entries[0]);
  for (const auto& entry : entries) {
    put16(out, entry.tag);
    put16(out, 4);  // LONG
    put32(out, 1);
    put32(out, entry.value);
  }
  put32(out, next);
  return out;
}

// The gray picture of one uncompressed strip, smooth with noise, that
// tiffcp then compresses as one strip.
void makeStripTiff(const fs::path& path, std::int64_t width,
                   std::int64_t height) {
  std::ofstream file(path, std::ios::binary);
  std::string header = "II*";
  header += '\0';
  const std::uint64_t pixels = 8;
  put32(header, pixels + static_cast<std::uint64_t>(width * height));
  file << header;
  std::minstd_rand noise(7);
  std::string row(static_cast<std::size_t>(width), '\0');
  for (std::int64_t y = 0; y < height; ++y) {
    for (std::int64_t x = 0; x < width; ++x) {
      row[static_cast<std::size_t>(x)] =
          static_cast<char>(((x + y) >> 6) + (noise() & 15));
    }
    file << row;
  }
  file << grayPage(width, height, pixels, 0);
}

// `count` pages of one pixel each, linked one after the other.
void makePagesTiff(const fs::path& path, std::int64_t count) {
  std::ofstream file(path, std::ios::binary);
  std::string header = "II*";
  header += '\0';
  put32(header, 8);
  file << header;
  const std::uint64_t pageBytes = grayPage(1, 1, 0, 0).size() + 2;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint64_t at = 8 + static_cast<std::uint64_t>(i) * pageBytes;
    const std::uint64_t next = i + 1 == count ? 0 : at + pageBytes;
    file << grayPage(1, 1, at + pageBytes - 2, next) << '\x80' << '\0';
  }
}

// tiffcp's copy of `from` as one strip compressed by `codec`; false
// without tiffcp (libtiff-tools).
bool tiffcp(const fs::path& from, const fs::path& to, const char* codec,
            std::int64_t rows) {
  std::vector<std::string> all{
      "tiffcp",      "-c",       codec, "-r", std::to_string(rows),
      from.string(), to.string()};
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  return posix_spawnp(&pid, "tiffcp", nullptr, nullptr, argv.data(), environ) ==
             0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The store with two bitmaps of the size asked for, already whole, one of
// one long row and one of 16x16 for the small PNGs, and the inputs: raw
// data and PGMs, all sparse (holes read as zeros).
bool prepare(const std::string& zeb, std::int64_t side, std::int64_t row,
             const std::string& strip, std::int64_t pages) {
  std::random_device device;
  Setting& value = setting();
  value.zeb = zeb;
  value.side = side;
  value.row = row;
  value.stripWidth = std::stoll(strip);
  value.stripHeight = std::stoll(strip.substr(strip.find('x') + 1));
  value.pages = pages;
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
  makeStripTiff(value.work / "strip.tif", value.stripWidth, value.stripHeight);
  value.tiffcp = tiffcp(value.work / "strip.tif", value.work / "zip.tif",
                        "zip:2", value.stripHeight) &&
                 tiffcp(value.work / "strip.tif", value.work / "lzw.tif", "lzw",
                        value.stripHeight);
  fs::remove(value.work / "strip.tif");
  makePagesTiff(value.work / "pages.tif", value.pages);
  const std::string stripSize = std::to_string(value.stripWidth) + "x" +
                                std::to_string(value.stripHeight);
  return runZeb({"new", "5", "gray", stripSize}, "").status == 0 &&
         runZeb({"new", "6", "gray", "1x1"}, "").status == 0 &&
         runZeb({"new", "3", "gray", std::to_string(value.row) + "x1"}, "")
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
  const std::string strip = program.flag("strip", "8192x24576");
  const std::int64_t pages = std::stoll(program.flag("pages", "1000001"));
  if (!zeb_bench::prepare(zeb, side, row, strip, pages)) {
    std::fprintf(stderr, "cannot prepare the store with %s\n", zeb.c_str());
    return 1;
  }
  const std::string work = setting().work.string();
  const std::string pictures = ZEB_IMPORT_PICTURES;
  const double squareMiB =
      static_cast<double>(side) * static_cast<double>(side) / (1 << 20);
  const double rowMiB = static_cast<double>(row) / (1 << 20);
  const double stripMiB = static_cast<double>(setting().stripWidth) *
                          static_cast<double>(setting().stripHeight) /
                          (1 << 20);
  const std::string lastPage = std::to_string(pages);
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
      // One strip of the whole picture, compressed: decoded in pieces.
      {"import_tiff_one_deflate_strip",
       {"import", "5", work + "/zip.tif"},
       "",
       "",
       0,
       stripMiB},
      {"import_tiff_one_lzw_strip",
       {"import", "5", work + "/lzw.tif"},
       "",
       "",
       0,
       stripMiB},
      // The last of many pages, and the pages counted when none is named.
      {"import_tiff_last_page",
       {"import", "6", "--page", lastPage, work + "/pages.tif"},
       "",
       "",
       0,
       0},
      {"import_tiff_pages_counted",
       {"import", "6", work + "/pages.tif"},
       "",
       "",
       1,
       0},
  };
  for (const auto& each : cases) {
    const std::string& last = each.arguments.back();
    if (!setting().tiffcp &&
        (last == work + "/zip.tif" || last == work + "/lzw.tif")) {
      std::fprintf(stderr,
                   "%s: left out, as tiffcp (libtiff-tools) is not "
                   "here\n",
                   each.name);
      continue;
    }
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
