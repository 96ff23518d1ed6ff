/*
 * Turns arbitrary bytes into text that can stand inside an HTML page, and into base64. htmlText
 * walks its input one character at a time: printableSequence measures the character at the current
 * position, appendEscaped writes its bytes, and a byte that begins no printable character becomes
 * a hex escape. base64 works apart from these, and no state is kept between calls.
 */
#include "output/html_text.h"

#include <cstddef>

namespace zeb_tool {

namespace {

// The length of the valid UTF-8 sequence of a printable character at
// `at`; 0 when the byte there begins none.
std::size_t printableSequence(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    return lead >= 0x20 && lead != 0x7f ? 1 : 0;
  }
  std::size_t length = 0;
  unsigned int code = 0;
  unsigned int least = 0;  // the smallest code of that length: no overlongs
  if ((lead & 0xe0) == 0xc0) {
    length = 2;
    code = lead & 0x1fU;
    least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    code = lead & 0x0fU;
    least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    code = lead & 0x07U;
    least = 0x10000;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so that a sequence cut off by the end of the
  // string counts as invalid and nothing past the end is touched.
  if (bytes.size() - at < length) {
    return 0;
  }
  // Each continuation byte adds six bits: for E2 82 AC the code goes from 2 to 0x82 to 0x20AC.
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(at + i) & 0x3fU);
  }
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  const bool c1 = code >= 0x80 && code <= 0x9f;
  // C0 AF, for one, decodes to 0x2F, which is below 0x80 and so refused as overlong.
  if (code < least || code > 0x10ffff || surrogate || c1) {
    return 0;
  }
  return length;
}

// The characters handled here are ASCII, so the bytes of a longer sequence take the default branch
// unchanged. Doubling the backslash keeps a name that spells \x41 apart from an escape written by
// htmlText.
void appendEscaped(std::string& out, char c) {
  switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      out += c;
  }
}

}  // namespace

std::string htmlText(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = printableSequence(bytes, at);
    // Only one byte is used up, and the scan resumes at the next: E2 followed by an opening
    // parenthesis gives \xE2 and then the parenthesis. The escape bypasses appendEscaped, which
    // would double its backslash.
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
      ++at;
      continue;
    }
    for (std::size_t i = 0; i < length; ++i) {
      appendEscaped(out, bytes[at + i]);
    }
    at += length;
  }
  return out;
}

std::string base64(const std::string& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const unsigned int group =
        (static_cast<unsigned char>(bytes[at]) << 16) |
        (static_cast<unsigned char>(bytes[at + 1]) << 8) |
        static_cast<unsigned char>(bytes[at + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += kDigits[(group >> 6) & 63];
    out += kDigits[group & 63];
  }
  // One or two bytes left over are filled up with zero bits: "M" gives TQ== and "Ma" gives TWE=.
  const std::size_t rest = bytes.size() - at;
  if (rest > 0) {
    unsigned int group = static_cast<unsigned char>(bytes[at]) << 16;
    if (rest == 2) {
      group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    }
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += rest == 2 ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace zeb_tool
