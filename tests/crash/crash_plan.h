// What the crash writer does in one run, derived from the seed alone,
// so that the test that kills the writer knows, without being told, which
// bitmaps it was to register and which bytes it was to write.
#ifndef TESTS_CRASH_CRASH_PLAN_H_
#define TESTS_CRASH_CRASH_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zeb_crash {

struct PlannedBitmap {
  int bitmapId = 0;
  int type = 0;  // a BitmapType of the table, 0 to 7
  int pixelWidth = 0;
  int pixelHeight = 0;
  int resolutionX = 0;
  int resolutionY = 0;
  bool sensitive = false;
  // The sizes of the writes that fill the file, in order.
  std::vector<int> writes;

  int totalSize() const;
};

// The bitmaps of the run seeded with `seed`, in the order the writer
// registers them; their ids are distinct.
std::vector<PlannedBitmap> planFor(std::uint64_t seed);

// The first `size` bytes of the data of `bitmapId` in the run seeded
// with `seed`.
std::vector<unsigned char> contentOf(std::uint64_t seed, int bitmapId,
                                     int size);

// The lines the writer prints, each once the step it names has completed.
std::string registeredLine(int bitmapId);            // newBitmap returned
std::string wroteLine(int bitmapId, int endOffset);  // a write returned
std::string closedLine(int bitmapId);                // close returned
inline const char kDoneLine[] = "done";

}  // namespace zeb_crash

#endif  // TESTS_CRASH_CRASH_PLAN_H_
