// Text for an HTML page that takes every name as data: escaped so that no
// byte of it can end an element or an attribute, and shown so that a name
// of any bytes reads the same in every browser.
#ifndef HOST_ZEB_TOOL_SRC_OUTPUT_HTML_TEXT_H_
#define HOST_ZEB_TOOL_SRC_OUTPUT_HTML_TEXT_H_

#include <string>

namespace zeb_tool {

// `bytes` as the text of an element or a quoted attribute: UTF-8 passes,
// except control characters (C0, DEL, C1); those and every byte that is not
// part of valid UTF-8 show as \xHH, a backslash as \\; then &, <, >, " and
// ' are character references.
std::string htmlText(const std::string& bytes);

// RFC 4648 base64, with padding.
std::string base64(const std::string& bytes);

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_OUTPUT_HTML_TEXT_H_
