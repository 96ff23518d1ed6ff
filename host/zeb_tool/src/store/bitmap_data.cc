#include "store/bitmap_data.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "base/reports.h"
#include "kest/tarnix/zeb/ibitmap_stream.h"
#include "names/bitmap_types.h"
#include "platform/file_identity.h"
#include "platform/write_order.h"

namespace zeb_tool {

using kest::tarnix::zeb::IBitmapStream;

namespace {

// Closes a stream on every way out of a function.
class StreamCloser {
 public:
  explicit StreamCloser(std::shared_ptr<IBitmapStream> stream)
      : stream_(std::move(stream)) {}
  ~StreamCloser() { stream_->close(); }
  StreamCloser(const StreamCloser&) = delete;
  StreamCloser& operator=(const StreamCloser&) = delete;

 private:
  std::shared_ptr<IBitmapStream> stream_;
};

std::string bitmapWords(int bitmapId) {
  return "bitmap " + std::to_string(bitmapId);
}

// "bitmap 1 (3 gray, 32x32, 1 byte a pixel) takes 1024 bytes of pixel
// data"; for a size of zero or more.
std::string takesText(const StoredBitmap& bitmap, std::int64_t expected) {
  const NameFields& fields = bitmap.fields;
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  return bitmapWords(fields.bitmapId) + " (" + describeBitmap(fields) + ", " +
         std::to_string(row->bytesPerPixel) +
         (row->bytesPerPixel == 1 ? " byte" : " bytes") + " a pixel) takes " +
         bytesText(expected) + " of pixel data";
}

// "bitmap 1 (3 gray, 32x32, 1 byte a pixel) takes 1024 bytes of pixel data;
// standard input has 256"; `has` is what follows "has".
std::string sizeMessage(const StoredBitmap& bitmap, const std::string& holder,
                        const std::string& has) {
  const NameFields& fields = bitmap.fields;
  const std::int64_t expected =
      pixelDataSize(fields.type, fields.pixelWidth, fields.pixelHeight);
  if (expected < 0) {
    return bitmapWords(fields.bitmapId) + " (" + describeBitmap(fields) +
           ", from the file name " + std::string(bitmap.fileName) +
           ") has a negative size and holds no pixel data";
  }
  return takesText(bitmap, expected) + "; " + holder + " has " + has;
}

std::function<void(WriteMoment)>& writeHook() {
  static std::function<void(WriteMoment)> hook;
  return hook;
}

void reach(WriteMoment moment) {
  if (writeHook()) {
    writeHook()(moment);
  }
}

// Another process took the bitmap's file away, or put something else in
// its place, after the stream opened it: what the stream writes then is in
// no file of the store.
std::string replacedMessage(const StoredBitmap& bitmap, const char* when) {
  return "the file of " + bitmapWords(bitmap.fields.bitmapId) + ", " +
         std::string(bitmap.fileName) +
         ", was deleted or replaced by another program " + when;
}

}  // namespace

std::string sizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string describeBitmap(const NameFields& fields) {
  return describeType(fields.type) + ", " +
         sizeText(fields.pixelWidth, fields.pixelHeight);
}

std::string bytesText(std::int64_t bytes) {
  return bytes == INT64_MAX
             ? "more than " + std::to_string(INT64_MAX) + " bytes"
             : std::to_string(bytes) + " bytes";
}

const char* DataCheck::word() const {
  switch (state) {
    case DataState::kComplete:
      return "complete";
    case DataState::kNotWritten:
      return "unwritten";
    case DataState::kIncomplete:
      return "incomplete";
    case DataState::kTooLong:
      return "too-long";
    case DataState::kNoPixelData:
      return "none";
    case DataState::kUnknown:
      break;
  }
  return "unknown";
}

std::string DataCheck::problem() const {
  switch (state) {
    case DataState::kComplete:
      return std::string();
    case DataState::kNotWritten:
      return "its file is empty: not written yet";
    case DataState::kIncomplete:
      return "its file holds " + std::to_string(fileSize) + " of the " +
             bytesText(expected) + " it takes: a write did not finish";
    case DataState::kTooLong:
      return "its file holds " + std::to_string(fileSize) +
             " bytes, more than the " + bytesText(expected) + " it takes";
    case DataState::kNoPixelData:
      return "its size is negative: it holds no pixel data";
    case DataState::kUnknown:
      break;
  }
  return "its file cannot be looked at: " + reason;
}

DataCheck checkData(const Store& store, const StoredBitmap& bitmap) {
  DataCheck check;
  const NameFields& fields = bitmap.fields;
  check.expected =
      pixelDataSize(fields.type, fields.pixelWidth, fields.pixelHeight);
  std::error_code error;
  const std::int64_t size = store.fileSize(bitmap, error);
  if (error) {
    check.state = DataState::kUnknown;
    check.reason = error.message();
    return check;
  }
  check.fileSize = size;
  if (check.expected < 0) {
    check.state = DataState::kNoPixelData;
  } else if (check.fileSize == check.expected) {
    check.state = DataState::kComplete;
  } else if (check.fileSize == 0) {
    check.state = DataState::kNotWritten;
  } else if (check.fileSize < check.expected) {
    check.state = DataState::kIncomplete;
  } else {
    check.state = DataState::kTooLong;
  }
  return check;
}

void requireCompleteData(const Store& store, const StoredBitmap& bitmap) {
  const DataCheck check = checkData(store, bitmap);
  if (check.state == DataState::kUnknown) {
    throw CommandFailed(bitmapWords(bitmap.fields.bitmapId) + ": " +
                        check.problem());
  }
  if (!check.complete()) {
    throw CommandFailed(
        sizeMessage(bitmap, "its file", std::to_string(check.fileSize)));
  }
}

std::uint64_t fileNameCount(const Store& store, const StoredBitmap& bitmap) {
  FileIdentity identity;
  std::error_code error;
  return store.identifyFile(bitmap, identity, error) ? identity.links : 0;
}

void setWriteHookForTests(std::function<void(WriteMoment)> hook) {
  writeHook() = std::move(hook);
}

namespace {

std::function<void(int)>& readHook() {
  static std::function<void(int)> hook;
  return hook;
}

}  // namespace

void setReadHookForTests(std::function<void(int)> hook) {
  readHook() = std::move(hook);
}

void writeBitmapFrom(Store& store, const StoredBitmap& bitmap,
                     ByteSource& source) {
  const int bitmapId = bitmap.fields.bitmapId;
  const std::uint64_t names = fileNameCount(store, bitmap);
  if (names > 1) {
    throw CommandFailed(
        "the file of " + bitmapWords(bitmapId) + ", " +
        std::string(bitmap.fileName) + ", has " + std::to_string(names) +
        " names (hard links), and a write would change it under each; "
        "nothing was done");
  }
  const std::int64_t expected = pixelDataSize(
      bitmap.fields.type, bitmap.fields.pixelWidth, bitmap.fields.pixelHeight);
  const std::int64_t known = source.remaining();
  if (expected < 0 || (known >= 0 && known != expected)) {
    throw CommandFailed(
        sizeMessage(bitmap, source.name(), std::to_string(known)));
  }
  if (expected > INT_MAX) {
    // The streams count in 32-bit ints: nothing of this size can be written.
    throw CommandFailed(takesText(bitmap, expected) +
                        ", more than the library's streams can write (" +
                        std::to_string(INT_MAX) +
                        " bytes at most); nothing was done");
  }
  std::vector<unsigned char> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(
          kDataBufferSize, std::max<std::int64_t>(expected, 1))));
  std::shared_ptr<IBitmapStream> stream;
  std::unique_ptr<StreamCloser> closer;
  ReportWatch reports;
  std::int64_t written = 0;
  // Once the file is truncated, a failure leaves the bitmap short; the
  // message must say so.
  const auto fail = [&](const std::string& reason) {
    if (!stream) {
      throw CommandFailed(reason);
    }
    closer.reset();
    throw CommandFailed(reason + "; " + bitmapWords(bitmapId) +
                        " is left incomplete (its file holds " +
                        std::to_string(written) + " of its " +
                        bytesText(expected) + "): write it again");
  };
  // A report once the file is emptied: what the file holds now is part of
  // the answer.
  const auto checkReports = [&](const std::string& what) {
    try {
      reports.check(what);
    } catch (const LibraryReported& report) {
      std::error_code error;
      const std::int64_t size = store.fileSize(bitmap, error);
      if (error) {
        throw;  // no file: the next run does not see the bitmap at all
      }
      throw LibraryReported(std::string(report.what()) + "; " +
                            bitmapWords(bitmapId) + " is left with " +
                            std::to_string(size) + " of its " +
                            bytesText(expected) + " in its file");
    }
  };
  const EmptyingOrder order = emptyingOrder();
  FileIdentity emptied;
  bool wasEmptied = false;
  const auto emptyFile = [&]() {
    std::error_code error;
    if (store.emptyFile(bitmap, emptied, error)) {
      wasEmptied = true;
      reach(WriteMoment::kEmptied);
      return;
    }
    const bool gone = error == std::errc::no_such_file_or_directory ||
                      error == std::errc::too_many_symbolic_link_levels;
    // A file gone before the stream's open is not made again here: the
    // storage's opening finds it missing and reports that.
    if (gone && order == EmptyingOrder::kBeforeOpening) {
      return;
    }
    closer.reset();
    if (error == std::errc::too_many_links) {
      throw CommandFailed(
          "the file of " + bitmapWords(bitmapId) + ", " +
          std::string(bitmap.fileName) +
          ", was given a second name (hard link) by another program while it "
          "was being opened, and a write would change it under each; nothing "
          "was written");
    }
    if (gone) {
      throw CommandFailed(replacedMessage(bitmap, "while it was being opened") +
                          "; nothing was written");
    }
    throw CommandFailed("cannot empty the file of " + bitmapWords(bitmapId) +
                        " before writing it: " + error.message() + "; " +
                        bitmapWords(bitmapId) + " is unchanged");
  };
  // A source that fails once the file is truncated leaves it short too.
  const auto readSource = [&](unsigned char* data,
                              std::size_t size) -> std::size_t {
    try {
      return readFully(source, data, size);
    } catch (const CommandFailed& error) {
      fail(error.what());
    }
    return 0;
  };
  for (;;) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(buffer.size(), expected - written));
    const std::size_t got = readSource(buffer.data(), want);
    if (got < want) {
      fail(sizeMessage(
          bitmap, source.name(),
          std::to_string(written + static_cast<std::int64_t>(got))));
    }
    if (written + static_cast<std::int64_t>(got) == expected) {
      // The piece that completes the bitmap goes in only once the input has
      // shown that it ends there.
      unsigned char probe = 0;
      if (readSource(&probe, 1) != 0) {
        fail(sizeMessage(bitmap, source.name(), "more"));
      }
    }
    if (!stream) {
      if (order == EmptyingOrder::kBeforeOpening) {
        emptyFile();
      }
      reach(WriteMoment::kOpening);
      stream = store.storage().openBitmap(bitmapId, false, true);
      closer = std::make_unique<StreamCloser>(stream);
      reach(WriteMoment::kOpened);
      if (order == EmptyingOrder::kAfterOpening) {
        try {
          reports.check("opening " + bitmapWords(bitmapId) + " to write");
        } catch (const LibraryReported& report) {
          closer.reset();
          std::error_code error;
          FileIdentity there;
          if (!store.identifyFile(bitmap, there, error)) {
            throw;  // no file: the next run does not see the bitmap at all
          }
          throw LibraryReported(std::string(report.what()) + "; " +
                                bitmapWords(bitmapId) + " is unchanged");
        }
        emptyFile();
      } else {
        checkReports("opening " + bitmapWords(bitmapId) + " to write");
      }
    }
    if (got != 0) {
      stream->write(buffer.data(), static_cast<int>(got));
      checkReports("writing " + bitmapWords(bitmapId));
      written += static_cast<std::int64_t>(got);
    }
    if (written == expected) {
      break;
    }
  }
  reach(WriteMoment::kWritten);
  closer.reset();
  checkReports("closing " + bitmapWords(bitmapId));
  // What went into a file that another process took away in the meantime
  // is in no file of the store, whatever the stream said.
  FileIdentity now;
  std::error_code error;
  const bool there = store.identifyFile(bitmap, now, error);
  if (!there || (wasEmptied && !now.sameAs(emptied)) ||
      store.fileSize(bitmap, error) != expected) {
    throw CommandFailed(
        replacedMessage(bitmap, "while it was written") + "; " +
        (there ? "the file there now is not what was written"
               : bitmapWords(bitmapId) + " is no longer in the store"));
  }
}

void copyBitmapTo(Store& store, const StoredBitmap& bitmap, ByteSink& sink) {
  const int bitmapId = bitmap.fields.bitmapId;
  const std::int64_t expected = pixelDataSize(
      bitmap.fields.type, bitmap.fields.pixelWidth, bitmap.fields.pixelHeight);
  ReportWatch reports;
  if (readHook()) {
    readHook()(bitmapId);
  }
  const std::shared_ptr<IBitmapStream> stream =
      store.storage().openBitmap(bitmapId, true, false);
  {
    StreamCloser closer(stream);
    reports.check("opening " + bitmapWords(bitmapId) + " to read");
    const int size = stream->size();
    reports.check("sizing " + bitmapWords(bitmapId));
    if (size != expected) {
      // Changed since it was looked at: only something outside zeb does that.
      throw CommandFailed(
          sizeMessage(bitmap, "its file", std::to_string(size)));
    }
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(
            kDataBufferSize, std::max<std::int64_t>(expected, 1))));
    for (std::int64_t done = 0; done < expected;) {
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::int64_t>(buffer.size(), expected - done));
      stream->read(buffer.data(), static_cast<int>(count));
      reports.check("reading " + bitmapWords(bitmapId));
      sink.write(buffer.data(), count);
      done += static_cast<std::int64_t>(count);
    }
  }
  reports.check("closing " + bitmapWords(bitmapId));
}

}  // namespace zeb_tool
