// The process's standard streams as the tool depends on them: whether output
// goes to a terminal, and whether what was written there arrived.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_STANDARD_STREAMS_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_STANDARD_STREAMS_H_

#include <string>

namespace zeb_tool {

// Call first thing in main(). A standard stream that the caller closed gets
// a stand-in that fails every transfer, so that no file the tool opens later
// takes its number (and output meant for the screen lands in it), and a
// write to the closed stream still fails as it should. Also gives std::cout
// a buffer that remembers why a write to it failed.
void guardStandardStreams();

bool standardOutputIsTerminal();

// Flushes standard output and tells whether everything written to it since
// the start arrived; if not, why not, in a few words ("No space left on
// device"). Empty when all is well.
std::string standardOutputFailure();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_STANDARD_STREAMS_H_
