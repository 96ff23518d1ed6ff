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
  // INT64_MAX is the saturated result, so the true count is unknown and only a lower bound can be
  // printed.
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
    // Listed without a default, so a compiler that warns about unhandled enumerators points here
    // when a state is added.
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
  // On this way out fileSize keeps its initial -1, and only `reason` tells what happened.
  if (error) {
    check.state = DataState::kUnknown;
    check.reason = error.message();
    return check;
  }
  check.fileSize = size;
  // The order of the tests matters. A negative size is settled first, since no file size can match
  // it. Equality comes before the test for an empty file, so a bitmap that takes 0 bytes and has a
  // 0-byte file is complete, not unwritten. With 1024 expected, 0 is unwritten, 256 incomplete and
  // 1025 too long.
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
  // Handled apart from the other states because there is no file size to put in the size message,
  // only the reason of the failed look.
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

// Writes one bitmap's pixel data from a source into a store that other
// programs may change at any moment. The steps come in the order these
// rules need:
// - A file with a second name (hard link) is never written: a write would
//   change it under each name.
// - Nothing is touched until the sizes agree: a source of a known wrong
//   size, a negative size or one the streams cannot count leaves the
//   bitmap unchanged.
// - The first piece is read before the file is opened, and the piece that
//   completes the bitmap goes in only once the source has shown that it
//   ends there: a short or long source found then changes nothing.
// - The stream holds the file before it is emptied, or on a platform that
//   must empty first, the stream's open follows at once (see
//   write_order.h); a file given a second name or replaced while it was
//   being opened is never emptied.
// - Once the file is emptied, every failure says the bitmap is left
//   incomplete and what its file holds.
// - Nothing is reported as written unless the stream was closed, the last
//   report check after the close found nothing, and the name still names
//   the file that was emptied, at the full size.
class BitmapWriter {
 public:
  BitmapWriter(Store& store, const StoredBitmap& bitmap, ByteSource& source)
      : store_(store),
        bitmap_(bitmap),
        source_(source),
        bitmapId_(bitmap.fields.bitmapId),
        expected_(pixelDataSize(bitmap.fields.type, bitmap.fields.pixelWidth,
                                bitmap.fields.pixelHeight)),
        order_(emptyingOrder()) {}

  void run() {
    refuseSecondName();
    refuseWrongSize();
    reports_.reset();  // only the library's reports on this write count
    buffer_.resize(static_cast<std::size_t>(std::min<std::int64_t>(
        kDataBufferSize, std::max<std::int64_t>(expected_, 1))));
    for (;;) {
      const std::size_t got = readPiece();
      if (!stream_) {
        openAndEmpty();
      }
      writePiece(got);
      if (written_ == expected_) {
        break;
      }
    }
    reach(WriteMoment::kWritten);
    closer_.reset();
    checkReports("closing " + bitmapWords(bitmapId_));
    requireSameFile();
  }

 private:
  void refuseSecondName() {
    const std::uint64_t names = fileNameCount(store_, bitmap_);
    if (names > 1) {
      throw CommandFailed(
          "the file of " + bitmapWords(bitmapId_) + ", " +
          std::string(bitmap_.fileName) + ", has " + std::to_string(names) +
          " names (hard links), and a write would change it under each; "
          "nothing was done");
    }
  }

  void refuseWrongSize() {
    const std::int64_t known = source_.remaining();
    if (expected_ < 0 || (known >= 0 && known != expected_)) {
      throw CommandFailed(
          sizeMessage(bitmap_, source_.name(), std::to_string(known)));
    }
    if (expected_ > INT_MAX) {
      // The streams count in 32-bit ints: nothing of this size can be
      // written.
      throw CommandFailed(takesText(bitmap_, expected_) +
                          ", more than the library's streams can write (" +
                          std::to_string(INT_MAX) +
                          " bytes at most); nothing was done");
    }
  }

  // The next piece, and for the piece that completes the bitmap, proof
  // that the source ends there.
  std::size_t readPiece() {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(buffer_.size(), expected_ - written_));
    const std::size_t got = readSource(buffer_.data(), want);
    if (got < want) {
      fail(sizeMessage(
          bitmap_, source_.name(),
          std::to_string(written_ + static_cast<std::int64_t>(got))));
    }
    if (written_ + static_cast<std::int64_t>(got) == expected_) {
      unsigned char probe = 0;
      if (readSource(&probe, 1) != 0) {
        fail(sizeMessage(bitmap_, source_.name(), "more"));
      }
    }
    return got;
  }

  // A source that fails once the file is emptied leaves it short too.
  std::size_t readSource(unsigned char* data, std::size_t size) {
    try {
      return readFully(source_, data, size);
    } catch (const CommandFailed& error) {
      fail(error.what());
    }
  }

  void openAndEmpty() {
    if (order_ == EmptyingOrder::kBeforeOpening) {
      emptyFile();
    }
    reach(WriteMoment::kOpening);
    stream_ =
        store_.storage().openBitmap(bitmapId_, /*read=*/false, /*write=*/true);
    closer_ = std::make_unique<StreamCloser>(stream_);
    reach(WriteMoment::kOpened);
    if (order_ == EmptyingOrder::kAfterOpening) {
      checkOpenedUnchanged();
      emptyFile();
    } else {
      checkReports("opening " + bitmapWords(bitmapId_) + " to write");
    }
  }

  // A report on the open, before anything is emptied, leaves the bitmap
  // as it was.
  void checkOpenedUnchanged() {
    try {
      reports_.check("opening " + bitmapWords(bitmapId_) + " to write");
    } catch (const LibraryReported& report) {
      closer_.reset();
      std::error_code error;
      FileIdentity there;
      if (!store_.identifyFile(bitmap_, there, error)) {
        throw;  // no file: the next run does not see the bitmap at all
      }
      throw LibraryReported(std::string(report.what()) + "; " +
                            bitmapWords(bitmapId_) + " is unchanged");
    }
  }

  void emptyFile() {
    std::error_code error;
    if (store_.emptyFile(bitmap_, emptied_, error)) {
      wasEmptied_ = true;
      reach(WriteMoment::kEmptied);
      return;
    }
    const bool gone = error == std::errc::no_such_file_or_directory ||
                      error == std::errc::too_many_symbolic_link_levels;
    // A file gone before the stream's open is not made again here: the
    // storage's opening finds it missing and reports that.
    if (gone && order_ == EmptyingOrder::kBeforeOpening) {
      return;
    }
    closer_.reset();
    refuseUnemptied(error, gone);
  }

  [[noreturn]] void refuseUnemptied(const std::error_code& error,
                                    bool gone) const {
    if (error == std::errc::too_many_links) {
      throw CommandFailed(
          "the file of " + bitmapWords(bitmapId_) + ", " +
          std::string(bitmap_.fileName) +
          ", was given a second name (hard link) by another program while it "
          "was being opened, and a write would change it under each; nothing "
          "was written");
    }
    if (gone) {
      throw CommandFailed(
          replacedMessage(bitmap_, "while it was being opened") +
          "; nothing was written");
    }
    throw CommandFailed("cannot empty the file of " + bitmapWords(bitmapId_) +
                        " before writing it: " + error.message() + "; " +
                        bitmapWords(bitmapId_) + " is unchanged");
  }

  void writePiece(std::size_t got) {
    if (got == 0) {
      return;
    }
    stream_->write(buffer_.data(), static_cast<int>(got));
    checkReports("writing " + bitmapWords(bitmapId_));
    written_ += static_cast<std::int64_t>(got);
  }

  // A report once the file is emptied: what the file holds now is part of
  // the answer.
  void checkReports(const std::string& what) {
    try {
      reports_.check(what);
    } catch (const LibraryReported& report) {
      std::error_code error;
      const std::int64_t size = store_.fileSize(bitmap_, error);
      if (error) {
        throw;  // no file: the next run does not see the bitmap at all
      }
      throw LibraryReported(std::string(report.what()) + "; " +
                            bitmapWords(bitmapId_) + " is left with " +
                            std::to_string(size) + " of its " +
                            bytesText(expected_) + " in its file");
    }
  }

  // Once the file is emptied, a failure leaves the bitmap short; the
  // message must say so.
  [[noreturn]] void fail(const std::string& reason) {
    if (!stream_) {
      throw CommandFailed(reason);
    }
    closer_.reset();
    throw CommandFailed(reason + "; " + bitmapWords(bitmapId_) +
                        " is left incomplete (its file holds " +
                        std::to_string(written_) + " of its " +
                        bytesText(expected_) + "): write it again");
  }

  // What went into a file that another process took away in the meantime
  // is in no file of the store, whatever the stream said.
  void requireSameFile() const {
    FileIdentity now;
    std::error_code error;
    const bool there = store_.identifyFile(bitmap_, now, error);
    if (!there || (wasEmptied_ && !now.sameAs(emptied_)) ||
        store_.fileSize(bitmap_, error) != expected_) {
      throw CommandFailed(
          replacedMessage(bitmap_, "while it was written") + "; " +
          (there ? "the file there now is not what was written"
                 : bitmapWords(bitmapId_) + " is no longer in the store"));
    }
  }

  Store& store_;
  const StoredBitmap& bitmap_;
  ByteSource& source_;
  const int bitmapId_;
  const std::int64_t expected_;
  const EmptyingOrder order_;
  std::vector<unsigned char> buffer_;
  ReportWatch reports_;
  std::shared_ptr<IBitmapStream> stream_;
  std::unique_ptr<StreamCloser> closer_;
  std::int64_t written_ = 0;
  FileIdentity emptied_;
  bool wasEmptied_ = false;
};

}  // namespace

void writeBitmapFrom(Store& store, const StoredBitmap& bitmap,
                     ByteSource& source) {
  BitmapWriter(store, bitmap, source).run();
}

void setReadHookForTests(std::function<void(int)> hook) {
  readHook() = std::move(hook);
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
      store.storage().openBitmap(bitmapId, /*read=*/true, /*write=*/false);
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
