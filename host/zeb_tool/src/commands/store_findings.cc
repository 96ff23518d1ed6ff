/*
 * Gathers what is wrong in a store into one list and counts it for a summary line. Strays and
 * entries that are not files come first, then the problems of each recovered bitmap, which also
 * raise the broken or linked count. summary() relies on that pairing of entries and counts.
 */
#include "commands/store_findings.h"

#include <cstdint>
#include <sstream>
#include <utility>

#include "store/bitmap_data.h"
#include "store/store_entries.h"

namespace zeb_tool {

std::string StoreFindings::summary() const {
  // Each count has one entry behind it, so the rest are other files. With 2 bitmaps, one both
  // broken and linked, and 1 stray, 3 entries less 1 and 1 leave 1, and the total is 3 files.
  const std::size_t others = entries.size() - broken - linked;
  std::ostringstream summary;
  summary << bitmaps + others
          << (bitmaps + others == 1 ? " file: " : " files: ") << bitmaps
          << (bitmaps == 1 ? " bitmap file" : " bitmap files") << " recovered, "
          << others << " other";
  if (broken != 0) {
    summary << "; " << broken
            << (broken == 1 ? " bitmap file" : " bitmap files") << " not whole";
  }
  if (linked != 0) {
    summary << "; " << linked
            << (linked == 1 ? " bitmap file" : " bitmap files")
            << " with other names";
  }
  return summary.str();
}

StoreFindings findStoreProblems(const Store& store) {
  StoreFindings findings;
  findings.entries = store.strays();
  for (StrayFile& entry : entriesThatAreNotFiles(store.directory())) {
    findings.entries.push_back(std::move(entry));
  }
  const auto addProblem = [&](const StoredBitmap& bitmap,
                              const std::string& problem) {
    StrayFile entry;
    entry.fileName = bitmap.fileName;
    entry.kind = "file";
    entry.reason =
        "bitmap " + std::to_string(bitmap.fields.bitmapId) + ": " + problem;
    findings.entries.push_back(std::move(entry));
  };
  // A bitmap not written yet is what newBitmap leaves: not a problem.
  for (const StoredBitmap& bitmap : store.bitmaps()) {
    const DataCheck data = checkData(store, bitmap);
    if (!data.complete() && data.state != DataState::kNotWritten) {
      addProblem(bitmap, data.problem());
      ++findings.broken;
    }
    // Tested apart from the data, so one bitmap can add two entries; each must raise its own
    // count.
    const std::uint64_t names = fileNameCount(store, bitmap);
    if (names > 1) {
      addProblem(bitmap,
                 "its file has " + std::to_string(names) +
                     " names (hard links), so a write changes it under each");
      ++findings.linked;
    }
  }
  findings.bitmaps = store.bitmaps().size();
  return findings;
}

}  // namespace zeb_tool
