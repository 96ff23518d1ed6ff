// Work items of a picture run on a few threads at once: each item on
// whichever thread takes it first, so that what an item gives depends on the
// item alone, never on the threads.
#ifndef HOST_ZEB_TOOL_SRC_PICTURES_COMMON_WORKER_THREADS_H_
#define HOST_ZEB_TOOL_SRC_PICTURES_COMMON_WORKER_THREADS_H_

#include <cstddef>
#include <functional>

namespace zeb_tool {

// How many items runOnThreads() runs at once here.
int workerThreads();

// Runs work(0) .. work(count - 1), each once, on up to workerThreads()
// threads, this one among them, and returns when all have ended. A thread
// that cannot be started leaves its share to the others. `work` must not
// throw.
void runOnThreads(std::size_t count,
                  const std::function<void(std::size_t)>& work);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PICTURES_COMMON_WORKER_THREADS_H_
