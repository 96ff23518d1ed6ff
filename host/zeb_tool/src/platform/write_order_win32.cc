#include "platform/write_order.h"

namespace zeb_tool {

// Windows refuses the truncation itself while another process has the file
// open, and once the stream is open its share mode would refuse it too.
EmptyingOrder emptyingOrder() { return EmptyingOrder::kBeforeOpening; }

}  // namespace zeb_tool
