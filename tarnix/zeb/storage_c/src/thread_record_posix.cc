// The thread record on POSIX systems: C++ thread-locals. The C library
// runs their destructors at the thread's end and keeps the library loaded
// until every thread that holds one has ended, so that neither a thread's
// end nor an unload while threads run can reach freed code or storage.
#include "thread_record.h"

namespace kest {
namespace tarnix {
namespace zeb {
namespace c_interface {

ThreadTexts& threadTexts() {
  thread_local ThreadTexts texts;
  return texts;
}

}  // namespace c_interface
}  // namespace zeb
}  // namespace tarnix
}  // namespace kest
