// The directory file manager's list of names: many names in one buffer,
// sorted into byte order. Apart from the manager so that a test can feed it
// names in any order; a folder's listing comes in the order the file system
// chooses.
#ifndef HOST_DIR_FILE_MANAGER_SRC_NAME_LIST_H_
#define HOST_DIR_FILE_MANAGER_SRC_NAME_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeb_host {

// Names back to back in one buffer: a folder of many files costs no
// allocation a name while it is read and sorted.
class NameList {
 public:
  void add(const std::string& name) { add(name.data(), name.size()); }
  void add(const char* name, std::size_t size) {
    entries_.push_back({0, bytes_->size(), size});
    bytes_->append(name, size);
  }

  // Sorts the names into byte order; after the last add.
  //
  // Names in one folder tend to share a long beginning ("zeb_5_640_480_"),
  // and a few (".zeb-lock") share none, so no common part can be cut off up
  // front. Instead the names are sorted 8 bytes at a time, as one number
  // each: first by their first 8 bytes, then each run that ties by the next
  // 8, and so on. A name of many files thus costs a few number comparisons
  // rather than a byte comparison of its beginning.
  void sort() { sortFrom(entries_.begin(), entries_.end(), 0); }

  std::size_t size() const { return entries_.size(); }
  // The name at `index`, in the buffer takeBytes() hands over.
  std::string_view at(const std::string& bytes, std::size_t index) const {
    return std::string_view(bytes.data() + entries_[index].offset,
                            entries_[index].size);
  }
  // The buffer the names are in, which no add moves any more.
  std::unique_ptr<const std::string> takeBytes() { return std::move(bytes_); }

 private:
  struct Entry {
    std::uint64_t key;  // the bytes being sorted on, as one number
    std::size_t offset;
    std::size_t size;
  };
  using EntryIterator = std::vector<Entry>::iterator;

  // Bytes `depth` to `depth` + 7 of a name as one number, the first byte
  // highest. A zero byte cannot be in a name, so the zeros that pad a short
  // name sort it before a longer one that it begins, as byte order has it.
  std::uint64_t chunkAt(const Entry& entry, std::size_t depth) const {
    const char* const name = bytes_->data() + entry.offset;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t at = depth + i;
      key = key << 8 |
            (at < entry.size ? static_cast<unsigned char>(name[at]) : 0u);
    }
    return key;
  }

  // Sorts [first, last), whose names agree in their first `depth` bytes.
  void sortFrom(EntryIterator first, EntryIterator last,
                std::size_t depth) const {
    for (EntryIterator entry = first; entry != last; ++entry) {
      entry->key = chunkAt(*entry, depth);
    }
    std::sort(first, last,
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
    const std::size_t next = depth + 8;
    while (first != last) {
      EntryIterator run = first + 1;
      bool longer = first->size > next;
      while (run != last && run->key == first->key) {
        longer = longer || run->size > next;
        ++run;
      }
      // Names that tie and all end within these 8 bytes are equal, which
      // two names of one folder never are.
      if (run - first > 1 && longer) {
        sortFrom(first, run, next);
      }
      first = run;
    }
  }

  std::unique_ptr<std::string> bytes_ = std::make_unique<std::string>();
  std::vector<Entry> entries_;
};

}  // namespace zeb_host

#endif  // HOST_DIR_FILE_MANAGER_SRC_NAME_LIST_H_
