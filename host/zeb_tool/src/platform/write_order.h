// When a write empties a bitmap's file: before or after the library's write
// stream has opened it.
//
// The emptying must never come before the check that no other process has
// the file open, or a refused write would already have lost the data. That
// check is the share check of the stream's open on both platforms, but on
// Windows the stream's own share mode then refuses the emptying by path,
// while Windows itself refuses that emptying while another process has the
// file open. So Windows empties first and Linux opens first; either way a
// bitmap that another process reads is refused with its file unchanged.
#ifndef HOST_ZEB_TOOL_SRC_PLATFORM_WRITE_ORDER_H_
#define HOST_ZEB_TOOL_SRC_PLATFORM_WRITE_ORDER_H_

namespace zeb_tool {

enum class EmptyingOrder { kBeforeOpening, kAfterOpening };

EmptyingOrder emptyingOrder();

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_PLATFORM_WRITE_ORDER_H_
