#include "platform/write_order.h"

namespace zeb_tool {

// Truncating by path ignores the share locks of the POSIX file layer, so
// the stream's open must make its share check first.
EmptyingOrder emptyingOrder() { return EmptyingOrder::kAfterOpening; }

}  // namespace zeb_tool
