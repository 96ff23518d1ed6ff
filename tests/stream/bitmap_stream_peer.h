// Reaches a stream's handle, which the interface hides, so that a test can
// make the operating system's calls on it fail or release it itself.
#ifndef TESTS_STREAM_BITMAP_STREAM_PEER_H_
#define TESTS_STREAM_BITMAP_STREAM_PEER_H_

#include "zeb_stream_win32.h"

namespace kest {
namespace tarnix {
namespace zeb {

class BitmapStreamWin32Peer {
 public:
  static HANDLE handle(const BitmapStreamWin32& stream) {
    return stream.handle;
  }
};

}  // namespace zeb
}  // namespace tarnix
}  // namespace kest

#endif  // TESTS_STREAM_BITMAP_STREAM_PEER_H_
