// Kills zeb while it writes or imports a bitmap, at random points of its
// input, and then asks zeb itself about the bitmap: it must be either the
// old picture, whole, or visibly incomplete to every command that reads a
// bitmap (read and export refuse it saying how many bytes its file has, ls
// and info mark it, check lists it). Where the kill falls is told by the
// input alone: zeb reads its input a piece at a time and writes each piece
// before it reads the next, so once the parent has pushed more input into
// the pipe than the pipe, the C library and one piece can hold, zeb has
// begun to write. Seeded; ZEB_CRASH_SEED=<seed> replays a run.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "zeb_runner.h"

namespace zeb_crash {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

constexpr int kRounds = 8;
constexpr int kWidth = 2048;
constexpr int kHeight = 4096;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight;
// More than a pipe, the C library's buffer and one piece of zeb's data path
// hold together on either platform: input beyond this has been read, so
// the file has been emptied and written to.
constexpr std::size_t kSurelyWriting = 4u << 20;
const char kPictureHeader[] = "P5\n2048 4096\n255\n";

std::uint64_t runSeed() {
  if (const char* given = std::getenv("ZEB_CRASH_SEED")) {
    return std::strtoull(given, nullptr, 10);
  }
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::string pattern(std::uint64_t seed) {
  std::mt19937_64 numbers(seed);
  std::string bytes(kBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const std::uint64_t word = numbers();
    for (std::size_t j = 0; j < 8; ++j)
      bytes[i + j] = static_cast<char>(word >> (8 * j));
  }
  return bytes;
}

// The line of `listing` whose first word is `id`.
std::string rowOf(const std::string& listing, const std::string& id) {
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    if (words >> first && first == id) return line;
  }
  return std::string();
}

class ToolCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);  // a killed child's pipe: EPIPE instead
#endif
    store_ = (root_.path() / "store").string();
  }

  std::unique_ptr<ChildProcess> startZeb(std::vector<std::string> arguments,
                                         bool pipeInput) {
    std::string error;
    std::unique_ptr<ChildProcess> child =
        zeb().start(std::move(arguments), pipeInput, &error);
    EXPECT_TRUE(child) << error;
    return child;
  }
  ZebRun runZeb(const std::vector<std::string>& arguments,
                const std::string* input = nullptr) {
    return zeb().run(arguments, input);
  }
  ZebRunner zeb() const { return ZebRunner(store_, errorsPath()); }

  std::string errorsPath() const {
    return (root_.path() / "stderr.txt").string();
  }
  std::string filePath(int bitmapId) const {
    return store_ + kSeparator + "zeb_5_2048_4096_" + std::to_string(bitmapId) +
           "_0_0_0.gray";
  }

  // What every reading command says of bitmap `bitmapId` after the kill.
  void expectWholeOrVisiblyIncomplete(int bitmapId, const std::string& old,
                                      const std::string& fresh,
                                      bool mustBeIncomplete) {
    const std::string id = std::to_string(bitmapId);
    const std::string out = (root_.path() / "out.bin").string();
    std::error_code ignored;
    fs::remove(out, ignored);
    const ZebRun read = runZeb({"read", id, out});
    const std::string file = zeb_test::readWholeFile(filePath(bitmapId));
    if (read.status == 0) {
      // Killed before it touched the file: the old picture, whole.
      EXPECT_FALSE(mustBeIncomplete)
          << "the kill came after zeb had read " << kSurelyWriting << " bytes";
      EXPECT_TRUE(zeb_test::readWholeFile(out) == old)
          << "read gave other bytes than the old picture";
      EXPECT_TRUE(file == old);
      const ZebRun check = runZeb({"check"});
      EXPECT_EQ(check.status, 0) << check.out;
      return;
    }
    // Visibly incomplete: shorter than the bitmap, and what is there is new.
    ASSERT_LT(file.size(), kBytes);
    EXPECT_TRUE(file == fresh.substr(0, file.size()))
        << "the file holds bytes never written";
    const std::string has =
        "; its file has " + std::to_string(file.size()) + "\n";
    const std::string takes = "bitmap " + id +
                              " (3 gray, 2048x4096, 1 byte a pixel) takes "
                              "8388608 bytes of pixel data";
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(read.err, "zeb read: " + takes + has);
    EXPECT_FALSE(fs::exists(out)) << "a refused read left its output";
    const ZebRun exported =
        runZeb({"export", id, (root_.path() / "out.pgm").string()});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err, "zeb export: " + takes + has);

    const bool empty = file.empty();
    const ZebRun list = runZeb({"ls"});
    EXPECT_EQ(list.status, 0);
    const std::string row = rowOf(list.out, id);
    const std::string ending = " " + std::to_string(file.size()) + "  " +
                               (empty ? "unwritten" : "incomplete");
    EXPECT_TRUE(
        row.size() >= ending.size() &&
        row.compare(row.size() - ending.size(), ending.size(), ending) == 0)
        << list.out;
    const ZebRun info = runZeb({"info", id});
    EXPECT_NE(info.out.find(empty ? "; not written yet\n"
                                  : "; incomplete: the file holds " +
                                        std::to_string(file.size()) + "\n"),
              std::string::npos)
        << info.out;
    const ZebRun check = runZeb({"check"});
    if (empty) {
      EXPECT_EQ(check.status, 0) << check.out;
    } else {
      EXPECT_EQ(check.status, 1);
      EXPECT_NE(
          check.out.find("zeb_5_2048_4096_" + id + "_0_0_0.gray: bitmap " + id +
                         ": its file holds " + std::to_string(file.size()) +
                         " of the 8388608 bytes it takes"),
          std::string::npos)
          << check.out;
    }
  }

  zeb_test::ScratchDirectory root_{"zeb-tool-crash"};
  std::string store_;
};

TEST_F(ToolCrashTest,
       AKilledWriteOrImportLeavesTheOldBitmapOrAVisiblyIncompleteOne) {
  const std::uint64_t seed = runSeed();
  std::printf("zeb crash test seed %llu (ZEB_CRASH_SEED=%llu replays it)\n",
              static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  RecordProperty("seed", std::to_string(seed));
  std::mt19937_64 numbers(seed);
  const std::string old = pattern(numbers());
  for (const char* id : {"1", "2"}) {
    ASSERT_EQ(runZeb({"new", id, "gray", "2048x4096"}).status, 0);
  }
  int incomplete = 0;
  for (int round = 0; round < kRounds; ++round) {
    const bool import = round % 2 == 1;
    const int bitmapId = import ? 2 : 1;
    const std::string id = std::to_string(bitmapId);
    // Both old pictures, whole, first: check looks at the whole store.
    for (const char* each : {"1", "2"}) {
      const ZebRun restore = runZeb({"write", each}, &old);
      ASSERT_EQ(restore.status, 0) << restore.err;
    }
    const std::string fresh = pattern(numbers());
    // Half the rounds anywhere in the input, half where zeb surely writes.
    const std::size_t cut =
        round % 4 < 2 ? static_cast<std::size_t>(numbers() % kBytes)
                      : kSurelyWriting + 1 +
                            static_cast<std::size_t>(
                                numbers() % (kBytes - kSurelyWriting - 1));
    SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " +
                 (import ? "import" : "write") + " killed after " +
                 std::to_string(cut) + " bytes of pixel data");
    std::unique_ptr<ChildProcess> writer =
        startZeb(import ? std::vector<std::string>{"import", id, "-"}
                        : std::vector<std::string>{"write", id},
                 true);
    ASSERT_TRUE(writer);
    if (import) {
      ASSERT_TRUE(
          writer->writeInput(kPictureHeader, sizeof kPictureHeader - 1));
    }
    ASSERT_TRUE(writer->writeInput(fresh.data(), cut)) << zeb().errors();
    writer->kill();
    writer->wait();
    EXPECT_NE(writer->exitStatus(), 0)
        << "zeb ended by itself with the input cut short";
    const bool mustBeIncomplete = cut > kSurelyWriting;
    expectWholeOrVisiblyIncomplete(bitmapId, old, fresh, mustBeIncomplete);
    if (zeb_test::readWholeFile(filePath(bitmapId)).size() < kBytes)
      ++incomplete;
    std::printf("round %d: %s killed after %zu bytes: %s\n", round,
                import ? "import" : "write", cut,
                zeb_test::readWholeFile(filePath(bitmapId)).size() < kBytes
                    ? "incomplete"
                    : "old, whole");
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(incomplete, kRounds / 2);
}

}  // namespace
}  // namespace zeb_crash
