/*
 * Follows a TIFF's chain of pages by reading just each page's entry count and the link behind its
 * entries. walkTiffPages() settles byte order and field widths from the header, then loops from
 * link to link, with LinkReader checking each read against the file's size. The walk ends at the
 * wanted page, at a zero link, or with an exception for a damaged chain.
 */
#include "pictures/tiff/tiff_pages.h"

#include <string>

#include "pictures/common/picture_codec.h"
#include "platform/c_stream.h"

namespace zeb_tool {

namespace {

class LinkReader {
 public:
  LinkReader(std::FILE* file, std::uint64_t fileSize)
      : file_(file), fileSize_(fileSize) {}

  // Reads `size` bytes at `offset`; false when the file does not hold them.
  bool read(std::uint64_t offset, unsigned char* data, std::size_t size) {
    // Subtracting only after `offset` is known to be within the file keeps a huge offset from
    // wrapping round and passing.
    return offset <= fileSize_ && size <= fileSize_ - offset &&
           seekStream(file_, static_cast<std::int64_t>(offset), SEEK_SET) &&
           std::fread(data, 1, size, file_) == size;
  }

  // Takes the most significant byte first: little-endian 2A 00 is read from index 1 down, giving 0
  // and then 42.
  std::uint64_t number(const unsigned char* data, std::size_t size) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t at = little_ ? size - 1 - i : i;
      value = (value << 8) | data[at];
    }
    return value;
  }

  void setLittle(bool little) { little_ = little; }
  std::uint64_t fileSize() const { return fileSize_; }

 private:
  std::FILE* file_;
  std::uint64_t fileSize_;
  bool little_ = true;
};

[[noreturn]] void pastTheEnd(std::uint64_t page, std::uint64_t offset,
                             std::uint64_t fileSize) {
  throw PictureError(
      "page " + std::to_string(page) + " of the TIFF would start at byte " +
      std::to_string(offset) + ", past the end of its " +
      std::to_string(fileSize) + " bytes: the file is cut short");
}

}  // namespace

TiffPages walkTiffPages(std::FILE* file, std::uint64_t fileSize,
                        std::uint64_t wanted) {
  LinkReader reader(file, fileSize);
  TiffPages pages;
  unsigned char header[16];
  if (!reader.read(0, header, 8) ||
      (header[0] != header[1] || (header[0] != 'I' && header[0] != 'M'))) {
    return pages;
  }
  reader.setLittle(header[0] == 'I');
  const std::uint64_t version = reader.number(header + 2, 2);
  const bool big = version == 43;
  // BigTIFF's header is 16 bytes with the link at byte 8, so it is read again in full; a file too
  // short for that returns with `header` still false.
  if (version != 42 && !(big && reader.read(0, header, 16))) {
    return pages;
  }
  pages.header = true;
  pages.little = header[0] == 'I';
  pages.big = big;
  // Classic TIFF counts in 2 and links in 4 bytes, a page's entry 12; BigTIFF
  // in 8, 8 and 20.
  const std::size_t countBytes = big ? 8 : 2;
  const std::size_t linkBytes = big ? 8 : 4;
  const std::uint64_t entryBytes = big ? 20 : 12;
  std::uint64_t offset = reader.number(header + (big ? 8 : 4), linkBytes);
  if (offset == 0) {
    throw PictureError(
        "the TIFF holds no page: its header names none, as a TIFF whose "
        "writer stopped before its end does");
  }
  // Brent's method: `tortoise` stays at one page while up to `power` links are followed, then
  // moves up and `power` doubles, until it sits inside a loop with `power` no less than the loop's
  // length. For links 8, 100, 200, 100 it moves to 100 after page 1 and meets 100 again after page
  // 3.
  std::uint64_t tortoise = offset;
  std::uint64_t power = 1;
  std::uint64_t steps = 0;
  unsigned char field[8];
  for (;;) {
    ++pages.count;
    pages.offset = offset;
    if (!reader.read(offset, field, countBytes)) {
      pastTheEnd(pages.count, offset, fileSize);
    }
    const std::uint64_t entries = reader.number(field, countBytes);
    const std::uint64_t linkAt = offset + countBytes;
    // Dividing avoids overflow from a made-up count. In a classic file of 100 bytes with a page at
    // 8, linkAt is 10 and 90 / 12 allows 7 entries, whose link at byte 94 still fits.
    if (entries > (fileSize - linkAt) / entryBytes ||
        !reader.read(linkAt + entries * entryBytes, field, linkBytes)) {
      throw PictureError("page " + std::to_string(pages.count) +
                         " of the TIFF (at byte " + std::to_string(offset) +
                         ") is cut short by the file's end, at byte " +
                         std::to_string(fileSize));
    }
    // Never true for 0, as the count starts at 1. The link of the wanted page is not followed, so
    // a loop beyond it goes unnoticed.
    if (pages.count == wanted) {
      return pages;
    }
    offset = reader.number(field, linkBytes);
    // The chain's regular end; `count` is below `wanted` here if the file has fewer pages.
    if (offset == 0) {
      return pages;
    }
    if (offset == tortoise) {
      throw PictureError(
          "the pages of the TIFF run in a loop: the link after page " +
          std::to_string(pages.count) + " leads back to an earlier one");
    }
    // Comes after the comparison, since a tortoise moved first would equal `offset` at once.
    if (++steps == power) {
      tortoise = offset;
      power *= 2;
      steps = 0;
    }
  }
}

}  // namespace zeb_tool
