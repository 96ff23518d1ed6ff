/*
 * Times two callables against each other in alternating rounds, reduces the durations to medians,
 * and supplies the parsing and formatting that a benchmark's options and report need. Option text
 * becomes numbers through parseSize and parseList, runAlternated calls the two passes and collects
 * the seconds they return, and formatSize, fixed and Table turn the results into Markdown. The
 * functions share no state; a Table keeps its own rows, with the header as the first.
 */
#include "ab_harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <thread>
#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace zeb_bench {

AbResult runAlternated(int runs, const TimedPass& library,
                       const TimedPass& baseline) {
  // The untimed passes bring files, caches and the allocator to the state
  // that every timed pass then starts from.
  library();
  baseline();
  AbResult result;
  // Seven runs become eight rounds, four of them starting with each side.
  const int rounds = runs + runs % 2;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      result.library.push_back(library());
      result.baseline.push_back(baseline());
    } else {
      result.baseline.push_back(baseline());
      result.library.push_back(library());
    }
    // A pass that reports 0 seconds gives its round no ratio, which avoids a division by zero, but
    // its duration still counts in that side's median. If no round gives a ratio, speedRatio is 0.
    if (result.library.back() > 0) {
      ratios.push_back(result.baseline.back() / result.library.back());
    }
  }
  result.libraryMedian = median(result.library);
  result.baselineMedian = median(result.baseline);
  result.speedRatio = median(ratios);
  return result;
}

// Sorts its own copy, so the caller's run order survives. An even count averages the two middle
// values: {8, 1, 4, 2} sorts to 1, 2, 4, 8 and gives 3.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

double now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Reads the leading digits, then matches the whole rest as a suffix: "64K" gives 64 and a shift of
// 10, so 65536. `bytes` is written only on success.
bool parseSize(const std::string& text, std::uint64_t& bytes) {
  if (text.empty()) return false;
  std::size_t digits = 0;
  std::uint64_t value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return false;
  const std::string suffix = text.substr(digits);
  unsigned shift = 0;
  if (suffix.empty() || suffix == "B") {
    shift = 0;
  } else if (suffix == "K" || suffix == "KiB") {
    shift = 10;
  } else if (suffix == "M" || suffix == "MiB") {
    shift = 20;
  } else if (suffix == "G" || suffix == "GiB") {
    shift = 30;
  } else {
    // The match is exact and case-sensitive, so "64k" and "64 K" are refused.
    return false;
  }
  bytes = value << shift;
  return true;
}

// Items go through parseSize, so "4K,1M" gives 4096 and 1048576. A zero or an empty item between
// commas fails the list, and `values` then holds the items read before it.
bool parseList(const std::string& text, std::vector<std::uint64_t>& values) {
  values.clear();
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::uint64_t value = 0;
    if (!parseSize(item, value) || value == 0) return false;
    values.push_back(value);
  }
  return !values.empty();
}

// Picks the larger unit only when it divides evenly, so no digits are lost: 1572864 gives "1536
// KiB" and 1536 gives "1536 B".
std::string formatSize(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) {
    return std::to_string(bytes >> 10) + " KiB";
  }
  return std::to_string(bytes) + " B";
}

MachineInfo machineInfo() {
  MachineInfo info;
  char date[64];
  const std::time_t seconds = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC",
                std::gmtime(&seconds));
  info.date = date;
  info.cores = std::thread::hardware_concurrency();
#if defined(__clang__)
  // Clang defines __GNUC__ too, so it has to be tested first.
  info.compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
  info.compiler = "g++ " __VERSION__;
#else
  info.compiler = "unknown compiler";
#endif
#if defined(_WIN32)
  info.platform = "Windows x64";
  // Wine tells itself apart by one export of its ntdll.
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const FARPROC proc =
      ntdll != nullptr ? GetProcAddress(ntdll, "wine_get_version") : nullptr;
  if (proc != nullptr) {
    using WineVersion = const char* (*)();
    const auto wineVersion =
        reinterpret_cast<WineVersion>(reinterpret_cast<void (*)()>(proc));
    info.platform += std::string(" under Wine ") + wineVersion();
  }
#else
  struct utsname name;
  if (uname(&name) == 0) {
    info.platform =
        std::string(name.sysname) + " " + name.release + " " + name.machine;
  } else {
    info.platform = "POSIX";
  }
#endif
  return info;
}

Table::Table(std::vector<std::string> header) {
  rows_.push_back(std::move(header));
}

void Table::add(std::vector<std::string> row) {
  rows_.push_back(std::move(row));
}

std::string Table::str() const {
  std::vector<std::size_t> widths;
  for (const auto& row : rows_) {
    // Rows may differ in length; the longest sets the number of columns, and `line` fills the
    // missing cells of shorter rows with blanks.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::string out;
  const auto line = [&](const std::vector<std::string>& row) {
    out += "|";
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string cell = i < row.size() ? row[i] : std::string();
      out += " " + cell + std::string(widths[i] - cell.size(), ' ') + " |";
    }
    out += "\n";
  };
  line(rows_.front());
  out += "|";
  for (const std::size_t width : widths)
    out += std::string(width + 2, '-') + "|";
  out += "\n";
  for (std::size_t i = 1; i < rows_.size(); ++i) line(rows_[i]);
  return out;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace zeb_bench
