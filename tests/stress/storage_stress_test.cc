// Several threads on one storage over a directory-backed file manager. Each
// thread owns some bitmaps alone and shares a few with the others, and runs
// a random mix of all ten storage operations and stream reads and writes.
// A thread keeps a model of its own bitmaps, so it knows what each of its
// operations must do and which reports it must cause. Afterwards every
// bitmap holds exactly the bytes its thread last wrote, the registry holds
// what the threads left registered, the file manager holds the files of the
// registered bitmaps and none of the removed ones, and the reports are
// exactly those the threads' models expect.
//
// The mix is seeded: set ZEB_STRESS_SEED to replay one. The seed fixes each
// thread's sequence of operations; the interleaving is the scheduler's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bitmap_name/bitmap_name.h"
#include "doubles/storage_peer.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "expected_reports.h"
#include "recording_diagnostics.h"
#include "support/bitmap_info_builder.h"
#include "support/scratch_directory.h"
#include "zeb_host/directory_file_manager.h"
#include "zeb_storage_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace {

using iface::zebi::BitmapInfo;
using iface::zebi::BitmapType;

// With these counts the threads make 4 * 400 = 1600 rounds over 16 owned and 3 shared bitmaps.
constexpr int kThreads = 4;
constexpr int kOwnPerThread = 4;
constexpr int kShared = 3;
constexpr int kRoundsPerThread = 400;
// Shared ids are 1000 to 1002. Owned ids start at 100 * (index + 1), so a tenth thread would start
// at 1000 and collide with them.
constexpr int kSharedIdBase = 1000;

std::uint32_t stressSeed() {
  if (const char* fixed = std::getenv("ZEB_STRESS_SEED")) {
    // Text that is not a number gives seed 0, which is still a valid seed.
    return static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10));
  }
  return static_cast<std::uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
}

// A report as the comparison sees it: its place and its message.
std::string reportKey(int line, const std::string& function,
                      const std::string& message) {
  // The source file is left out of the key, so the test checks it separately on each recorded
  // report.
  return std::to_string(line) + " " + function + ": " + message;
}

std::string reportKey(const zeb_test::ExpectedReport& report) {
  return reportKey(report.line, report.function, report.message);
}

// What a thread knows of a bitmap.
struct Model {
  // The fields from here to `bytes` must change in step with the calls on the storage, because
  // each expected value is worked out from them.
  int id = 0;
  bool registered = false;
  // Counts newBitmap calls; it is part of the width, so that every
  // registration names a file of its own.
  int generation = 0;
  BitmapType type = iface::zebi::kBitmapTypeRas;
  bool sensitive = false;
  // -1 while unregistered, the same value the final check expects from findFile for a deleted
  // file.
  int fileId = -1;
  std::string bytes;  // what the file holds
  // Filled by forget() alone. A name replaced by a second newBitmap is not added, so the final
  // check says nothing about that file.
  std::vector<std::string> deletedNames;

  // An owned bitmap is 9 wide after its first registration, 10 after its second. Shared models
  // keep generation 0 and stay 8 wide.
  int width() const { return 8 + generation; }
  int height() const { return 3 + id % 5; }
  int resolutionX() const { return 100 + id; }
  int resolutionY() const { return 50 + id; }

  BitmapInfo info() const {
    return zeb_test::bitmapInfo(id, type, width(), height(), resolutionX(),
                                resolutionY(), sensitive);
  }
  // Builds the file name from the same values that info() hands to the storage; a field changed in
  // one must change in the other. It also works for an unregistered model, which keeps the values
  // of its last registration.
  std::string name() const {
    BitmapStorageWin32::ItemInfo entry;
    entry.type = type;
    entry.pixelWidth = width();
    entry.pixelHeight = height();
    entry.resolutionX = resolutionX();
    entry.resolutionY = resolutionY();
    entry.sensitive = sensitive;
    return entry.toName(id);
  }
};

// Reads from the stream's current position, so it suits a stream that has just been opened. An
// empty file gives an empty string without a read.
std::string readAll(IBitmapStream& stream) {
  const int size = stream.size();
  std::string data(static_cast<std::size_t>(size), '\0');
  if (size > 0) stream.read(&data[0], size);
  return data;
}

class StressThread {
 public:
  // Each index gets a seed of its own: seed 10 gives 10, 7929, 15848 and 23767 for four threads.
  // The sum is unsigned, so a large seed wraps round harmlessly.
  StressThread(int index, std::uint32_t seed, IBitmapStorage& storage,
               zeb_host::DirectoryFileManager& files,
               const std::vector<Model>& shared)
      : index_(index),
        random_(seed + 7919u * static_cast<std::uint32_t>(index)),
        storage_(storage),
        files_(files),
        shared_(shared) {
    for (int k = 0; k < kOwnPerThread; ++k) {
      Model model;
      // Thread 0 owns 100 to 103, thread 1 owns 200 to 203, and so on.
      model.id = 100 * (index + 1) + k;
      own_.push_back(model);
    }
  }

  void run() {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      // About one round in five goes to a shared bitmap.
      if (pick(5) == 0) {
        onShared(shared_[static_cast<std::size_t>(pick(kShared))]);
      } else {
        onOwn(own_[static_cast<std::size_t>(pick(kOwnPerThread))]);
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  const std::vector<Model>& own() const { return own_; }
  const std::vector<std::string>& expectedReports() const { return expected_; }
  // How often each operation ran, by name.
  const std::map<std::string, int>& counts() const { return counts_; }
  int operations() const { return operations_; }

 private:
  // Gives 0 to count - 1, so count must be at least 1. The standard leaves the distribution's
  // algorithm open, so a seed replays the same sequence only with the same standard library.
  int pick(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random_);
  }

  // The bytes may include zeros, so they must be handled by length and not as a C string.
  std::string randomBytes(int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (char& byte : bytes) byte = static_cast<char>(pick(256));
    return bytes;
  }

  void expectReport(const zeb_test::ExpectedReport& report) {
    expected_.push_back(reportKey(report));
  }
  void count(const char* operation) { ++counts_[operation]; }

  // Whether `path` names `name` in the directory the file manager holds.
  bool isPathOf(const std::string& path, const std::string& name) const {
    return path == files_.heldDirectory() + name;
  }

  // Registers the bitmap, or registers it again under a new file.
  void newBitmap(Model& model) {
    if (model.registered) expectReport(zeb_test::newBitmapExists(model.id));
    // Generation, type and sensitivity change before info() and name() are called, so both
    // describe the new file and not the one it replaces.
    ++model.generation;
    model.type = static_cast<BitmapType>(pick(kBitmapNameTypeCount));
    model.sensitive = pick(2) == 1;
    count("newBitmap");
    storage_.newBitmap(model.info());
    model.registered = true;
    // The new registration has a new file, which starts empty.
    model.bytes.clear();
    model.fileId = files_.findFile(model.name());
    EXPECT_GT(model.fileId, 0) << model.name();
  }

  void onOwn(Model& model) {
    ++operations_;
    SCOPED_TRACE("thread " + std::to_string(index_) + ", bitmap " +
                 std::to_string(model.id));
    const bool registered = model.registered;
    // Two out of three rounds on an unregistered bitmap register it. The rest go on to the switch,
    // to try the operations on an unknown id.
    if (!registered && pick(3) != 0) {
      newBitmap(model);
      return;
    }
    switch (pick(11)) {
      case 0:
        newBitmap(model);
        break;
      case 1:
        // After a restart the host would pass the same name and file id.
        if (!registered) break;
        // The id is still registered, so the call must only report. The model stays as it is, and
        // the later checks would show any change to the entry.
        expectReport(zeb_test::recoveredExists(model.id));
        count("bitmapRecovered");
        storage_.bitmapRecovered(model.name(), model.fileId);
        break;
      case 2: {
        if (!registered) expectReport(zeb_test::bitmapNotFound(model.id));
        count("getBitmapType");
        const BitmapType type = storage_.getBitmapType(model.id);
        // An unknown id must answer kBitmapTypeRas besides making its report.
        EXPECT_EQ(type, registered ? model.type : iface::zebi::kBitmapTypeRas);
        break;
      }
      case 3: {
        if (!registered) expectReport(zeb_test::bitmapNotFound(model.id));
        BitmapInfo info;
        info.setBitmapId(model.id);
        count("getBitmapInfo");
        storage_.getBitmapInfo(info);
        if (registered) {
          EXPECT_EQ(info.getType(), model.type);
          EXPECT_EQ(info.getPixelWidth(), model.width());
          EXPECT_EQ(info.getPixelHeight(), model.height());
          EXPECT_EQ(info.getResolutionX(), model.resolutionX());
          EXPECT_EQ(info.getResolutionY(), model.resolutionY());
          EXPECT_EQ(info.getSensitive(), model.sensitive);
        }
        // Checked in both cases: the id set before the call must survive even when the bitmap is
        // not found.
        EXPECT_EQ(info.getBitmapId(), model.id);
        break;
      }
      case 4:
        if (!registered) expectReport(zeb_test::bitmapNotFound(model.id));
        count("removeBitmap");
        storage_.removeBitmap(model.id);
        forget(model);
        break;
      case 5: {
        // Up to three of this thread's bitmaps, possibly the same one twice.
        std::vector<int> ids;
        ids.push_back(model.id);
        for (int extra = pick(3); extra > 0; --extra) {
          ids.push_back(own_[static_cast<std::size_t>(pick(kOwnPerThread))].id);
        }
        // Each id is forgotten before the next is looked at, so a repeated id expects a report the
        // second time. With 101 and 102 registered, the list 101, 102, 101 expects one
        // bitmapNotFound, for 101.
        for (const int id : ids) {
          Model& listed = modelOf(id);
          if (!listed.registered) expectReport(zeb_test::bitmapNotFound(id));
          forget(listed);
        }
        count("removeBitmaps");
        storage_.removeBitmaps(ids);
        break;
      }
      // Two of the eleven cases write and one reads, so files tend to have contents when they are
      // read.
      case 6:
      case 7:
        write(model);
        break;
      case 8:
        read(model);
        break;
      case 9: {
        if (!registered) expectReport(zeb_test::bitmapNotFound(model.id));
        count("openBitmapFile");
        const std::string path = storage_.openBitmapFile(model.id, 2 * pick(2));
        if (registered) {
          EXPECT_TRUE(isPathOf(path, model.name())) << path;
        } else {
          EXPECT_EQ(path, "");
        }
        break;
      }
      default:
        if (pick(2) == 0) {
          if (!registered) expectReport(zeb_test::bitmapNotFound(model.id));
          count("closeBitmapFile");
          storage_.closeBitmapFile(model.id, 2 * pick(2));
        } else {
          count("idFromName");
          // Holds for an unregistered bitmap too and expects no report, since the id must come
          // from the name alone.
          EXPECT_EQ(storage_.idFromName(model.name()), model.id);
        }
        break;
    }
  }

  // Writes a random piece at a random place within or just after what the
  // file holds, through a stream of its own.
  void write(Model& model) {
    if (!model.registered) {
      expectReport(zeb_test::bitmapNotFound(model.id));
      // Only the report matters here. The returned stream is dropped and the call is not counted.
      storage_.openBitmap(model.id, false, true);
      return;
    }
    count("openBitmap");
    // Read access is chosen at random, but the model keeps its old bytes either way, so opening
    // for writing must not empty the file.
    const std::shared_ptr<IBitmapStream> stream =
        storage_.openBitmap(model.id, pick(2) == 1, true);
    // The offset may equal the size, which appends, but never exceeds it, so no gap arises whose
    // contents the model would have to know.
    const int offset = pick(static_cast<int>(model.bytes.size()) + 1);
    const std::string piece = randomBytes(1 + pick(200));
    count("stream write");
    stream->seek(offset);
    stream->write(piece.data(), static_cast<int>(piece.size()));
    stream->close();
    const std::size_t end = static_cast<std::size_t>(offset) + piece.size();
    // Grows the model before replacing, and never shrinks it. With 10 bytes held, 5 written at
    // offset 8 end at 13: the model grows to 13 and bytes 8 to 12 are replaced. A write that ends
    // earlier leaves the tail alone.
    if (model.bytes.size() < end) model.bytes.resize(end);
    model.bytes.replace(static_cast<std::size_t>(offset), piece.size(), piece);
  }

  void read(const Model& model) {
    if (!model.registered) {
      expectReport(zeb_test::bitmapNotFound(model.id));
      storage_.openBitmap(model.id, true, false);
      return;
    }
    count("openBitmap");
    const std::shared_ptr<IBitmapStream> stream =
        storage_.openBitmap(model.id, true, false);
    EXPECT_EQ(stream->size(), static_cast<int>(model.bytes.size()));
    // An empty file has no valid start, and pick(0) would be out of its range.
    if (!model.bytes.empty()) {
      const int from = pick(static_cast<int>(model.bytes.size()));
      // Keeps the piece inside the file: with 10 bytes and a start of 7, the length is 1 to 3.
      const int length = 1 + pick(static_cast<int>(model.bytes.size()) - from);
      std::string data(static_cast<std::size_t>(length), '\0');
      count("stream read");
      stream->seek(from);
      stream->read(&data[0], length);
      EXPECT_EQ(data, model.bytes.substr(static_cast<std::size_t>(from),
                                         static_cast<std::size_t>(length)));
    }
    stream->close();
  }

  // Shared bitmaps are only read, so their contents never change.
  void onShared(const Model& model) {
    ++operations_;
    SCOPED_TRACE("thread " + std::to_string(index_) + ", shared bitmap " +
                 std::to_string(model.id));
    switch (pick(5)) {
      case 0: {
        const std::shared_ptr<IBitmapStream> stream =
            storage_.openBitmap(model.id, true, false);
        EXPECT_EQ(readAll(*stream), model.bytes);
        stream->close();
        break;
      }
      case 1:
        EXPECT_EQ(storage_.getBitmapType(model.id), model.type);
        break;
      case 2: {
        BitmapInfo info;
        info.setBitmapId(model.id);
        storage_.getBitmapInfo(info);
        EXPECT_EQ(info.getPixelWidth(), model.width());
        break;
      }
      case 3:
        EXPECT_FALSE(storage_.openBitmapFile(model.id, 2).empty());
        break;
      default:
        storage_.closeBitmapFile(model.id, 2);
        break;
    }
  }

  Model& modelOf(int id) {
    for (Model& model : own_) {
      if (model.id == id) return model;
    }
    // The ids passed in come from own_, so this marks a mistake in the test itself. The front
    // model is returned only to have a valid reference.
    ADD_FAILURE() << "no model for " << id;
    return own_.front();
  }

  void forget(Model& model) {
    if (!model.registered) return;
    // The name has to be kept now, because the next newBitmap changes the fields it is built from.
    // The generation is not reset, so a deleted name never comes back into use.
    model.deletedNames.push_back(model.name());
    model.registered = false;
    model.bytes.clear();
    model.fileId = -1;
  }

  int index_;
  std::mt19937 random_;
  IBitmapStorage& storage_;
  zeb_host::DirectoryFileManager& files_;
  // Refers to the test's vector, which must be filled before the threads start and stay unchanged
  // until they are joined.
  const std::vector<Model>& shared_;
  std::vector<Model> own_;
  std::vector<std::string> expected_;
  std::map<std::string, int> counts_;
  int operations_ = 0;
};

// Sets up the shared bitmaps, runs the threads, then merges what they expected and compares it
// with the reports, the registry and the files, in that order. The comparison needs the join
// before it, as the models are still changing until then.
TEST(StorageStressConcurrencyTest,
     ThreadsKeepTheirOwnBitmapsAndShareTheOthers) {
  const std::uint32_t seed = stressSeed();
  std::cout << "stress seed: " << seed
            << " (replay with ZEB_STRESS_SEED=" << seed << ")" << std::endl;
  // Traces belong to the thread that sets them, so this one marks failures on the main thread; the
  // workers set their own.
  SCOPED_TRACE("ZEB_STRESS_SEED=" + std::to_string(seed));

  zeb_test::ScratchDirectory folder{"zeb-stress"};
  std::shared_ptr<zeb_host::DirectoryFileManager> files =
      zeb_host::DirectoryFileManager::open(folder.path().string());
  ASSERT_NE(files, nullptr);
  const std::shared_ptr<IBitmapStorage> storage =
      IBitmapStorage::GetStorage(files);

  std::vector<Model> shared;
  for (int s = 0; s < kShared; ++s) {
    Model model;
    model.id = kSharedIdBase + s;
    model.type = static_cast<BitmapType>(s + 3);
    model.registered = true;
    storage->newBitmap(model.info());
    model.fileId = files->findFile(model.name());
    // 18 characters of text and 50 of filling, so 68 bytes, different for each id.
    model.bytes =
        "shared bitmap " + std::to_string(model.id) + std::string(50, 'x');
    const std::shared_ptr<IBitmapStream> stream =
        storage->openBitmap(model.id, false, true);
    stream->write(model.bytes.data(), static_cast<int>(model.bytes.size()));
    stream->close();
    shared.push_back(model);
  }
  // Drops what the set-up recorded, so that the reports compared later come from the threads.
  zeb_test::clearRecordedCalls();

  std::vector<std::unique_ptr<StressThread>> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(
        std::make_unique<StressThread>(t, seed, *storage, *files, shared));
  }
  std::vector<std::thread> threads;
  // Starts only after all workers exist: each lambda refers to an element of the vector, which
  // must not grow while the threads run.
  for (const auto& worker : workers) {
    threads.emplace_back([&worker] { worker->run(); });
  }
  // Joining also makes each thread's writes visible here, which is what lets the models be read
  // without a lock.
  for (std::thread& thread : threads) thread.join();

  int rounds = 0;
  std::map<std::string, int> counts;
  std::vector<std::string> expected;
  std::vector<int> registeredIds;
  for (const auto& worker : workers) {
    rounds += worker->operations();
    for (const auto& counted : worker->counts())
      counts[counted.first] += counted.second;
    expected.insert(expected.end(), worker->expectedReports().begin(),
                    worker->expectedReports().end());
    for (const Model& model : worker->own()) {
      if (model.registered) registeredIds.push_back(model.id);
    }
  }
  std::cout << "stress rounds: " << rounds << " operations on " << kThreads
            << " threads" << std::endl;
  // The mix covers all ten storage operations and both stream transfers.
  for (const char* operation :
       {"newBitmap", "bitmapRecovered", "getBitmapType", "getBitmapInfo",
        "removeBitmap", "removeBitmaps", "openBitmap", "openBitmapFile",
        "closeBitmapFile", "idFromName", "stream read", "stream write"}) {
    // An operation that never ran has no entry, and the lookup then gives 0.
    EXPECT_GT(counts[operation], 0) << operation;
  }

  // The reports: exactly those the models expect, each made whole.
  std::vector<std::string> reported;
  for (const zeb_test::Report& report : zeb_test::recordedReports()) {
    // The storage's file and every constant; the rest is in the key.
    EXPECT_EQ(zeb_test::reportDifference(
                  report, {report.message, zeb_test::kStorageSource,
                           report.line, report.function}),
              "");
    reported.push_back(reportKey(report.line, report.function, report.message));
  }
  // The interleaving decides the order of the reports, so both lists are sorted. Repeated reports
  // stay in, so their number must match as well.
  std::sort(expected.begin(), expected.end());
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(reported, expected);

  // The registry: what the threads left registered, and the shared ones.
  for (const Model& model : shared) registeredIds.push_back(model.id);
  std::sort(registeredIds.begin(), registeredIds.end());
  // Valid only as long as GetStorage returns a BitmapStorageWin32, since a static_cast does not
  // check it.
  BitmapStorageWin32& impl = static_cast<BitmapStorageWin32&>(*storage);
  EXPECT_EQ(BitmapStorageWin32Peer::ids(impl), registeredIds);

  std::vector<Model> all = shared;
  for (const auto& worker : workers) {
    all.insert(all.end(), worker->own().begin(), worker->own().end());
  }
  for (const Model& model : all) {
    SCOPED_TRACE("bitmap " + std::to_string(model.id));
    for (const std::string& name : model.deletedNames) {
      EXPECT_EQ(files->findFile(name), -1) << name << " was not deleted";
    }
    // An unregistered bitmap has only its deleted names to check.
    if (!model.registered) continue;
    const BitmapStorageWin32::ItemInfo* entry =
        BitmapStorageWin32Peer::entry(impl, model.id);
    // Fatal, because the lines below dereference the entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fileId, model.fileId);
    EXPECT_EQ(entry->type, model.type);
    EXPECT_EQ(entry->pixelWidth, model.width());
    EXPECT_EQ(entry->sensitive, model.sensitive);
    EXPECT_EQ(files->findFile(model.name()), model.fileId);
    // The report comparison is already done, so a report caused by this read would not be noticed
    // there.
    const std::shared_ptr<IBitmapStream> stream =
        storage->openBitmap(model.id, true, false);
    EXPECT_EQ(readAll(*stream), model.bytes) << "the bytes last written";
    stream->close();
  }
}

}  // namespace
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
