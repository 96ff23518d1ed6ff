/*
 * Keeps one constant table of the bitmap types and answers from it: which row belongs to a number,
 * a type code or an extension, how many bytes a picture takes, and what the help and error texts
 * say. A row's position is its type number, so lookups by type are plain indexing, while codes and
 * extensions are found by scanning. Two rows share the extension "mkro"; typesOfExtension finds
 * such cases, and the parser and the texts use it to treat them apart. Nothing here changes after
 * start-up, so the functions can be called in any order.
 */
#include "names/bitmap_types.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

namespace zeb_tool {

namespace zebi = kest::iface::zebi;

namespace {

// Indexed by BitmapType; the same table as the file names use.
constexpr BitmapTypeRow kRows[] = {
    {zebi::kBitmapTypeRas, 1, "ras", 1, ""},
    {zebi::kBitmapTypeMll, 3, "mll", 1, ""},
    {zebi::kBitmapTypeMkro, 4, "mkro", 1, ""},
    {zebi::kBitmapTypeGray, 5, "gray", 1, "gray level, 0 black to 255 white"},
    {zebi::kBitmapTypeRgb, 6, "rgb", 3, "red, green, blue"},
    {zebi::kBitmapTypeCmyk, 7, "c_cmyk", 4, "cyan, magenta, yellow, black"},
    {zebi::kBitmapTypeMkroAlt, 8, "mkro", 1, ""},
    {zebi::kBitmapTypeYcc, 9, "ycc", 3, "Y, Cb, Cr"},
};

// Taken from the table, so a new row widens the accepted numbers and the texts by itself. Rows
// must stay in type order, because the index is used as the type.
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// "a", "a and b", "a, b and c" (or "or" for `last`).
std::string joinWords(const std::vector<std::string>& words, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      text += i + 1 == words.size() ? std::string(" ") + last + " " : ", ";
    }
    text += words[i];
  }
  return text;
}

// The numbers of the types whose files carry `extension`.
std::vector<std::string> typesOfExtension(const std::string& extension) {
  std::vector<std::string> numbers;
  for (int type = 0; type < kRowCount; ++type) {
    if (extension == kRows[type].extension) {
      numbers.push_back(std::to_string(type));
    }
  }
  return numbers;
}

// Reads a number as the help writes it: decimal digits without a leading
// zero; false for anything else or a value too large for an int.
bool readTypeNumber(const std::string& word, int& number) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot overflow.
  // Longer words are refused even where the value would fit.
  if (word.empty() || word.size() > 9 || (word.size() > 1 && word[0] == '0')) {
    return false;
  }
  // `number` is written before all the digits are checked: "12x" returns false and leaves 12 in
  // it, so it counts only after true.
  number = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') {
      return false;
    }
    number = number * 10 + (c - '0');
  }
  return true;
}

}  // namespace

int bitmapTypeCount() { return kRowCount; }

const BitmapTypeRow* bitmapTypeRow(int type) {
  // The range test comes before the indexing. The pointer is into the constant table and stays
  // valid while the program runs.
  return type >= 0 && type < kRowCount ? &kRows[type] : nullptr;
}

const BitmapTypeRow* bitmapTypeRowOfCode(int typeCode) {
  for (const BitmapTypeRow& row : kRows) {
    if (row.typeCode == typeCode) {
      return &row;
    }
  }
  return nullptr;
}

const BitmapTypeRow* parseBitmapType(const std::string& word,
                                     std::string& error) {
  int number = 0;
  // A number outside the table, such as "42", is not refused here: it goes on to the extension
  // search, matches nothing and gets the "unknown type" text.
  if (readTypeNumber(word, number) && bitmapTypeRow(number) != nullptr) {
    return bitmapTypeRow(number);
  }
  const std::vector<std::string> numbers = typesOfExtension(word);
  if (numbers.size() == 1) {
    // The string was made by std::to_string from a row index, so std::stoi cannot fail and the
    // index is in range.
    return &kRows[std::stoi(numbers[0])];
  }
  // For "mkro" the numbers are 2 and 6, and the text ends in "types 2 and 6; give the number, 2 or
  // 6".
  if (numbers.size() > 1) {
    error = "type '" + word + "' is ambiguous: it is the extension of types " +
            joinWords(numbers, "and") + "; give the number, " +
            joinWords(numbers, "or");
    return nullptr;
  }
  std::string extensions;
  for (const BitmapTypeRow& row : kRows) {
    // Offers only the extensions that are accepted on their own; "mkro" would be refused as
    // ambiguous.
    if (typesOfExtension(row.extension).size() == 1) {
      extensions +=
          (extensions.empty() ? "" : ", ") + std::string(row.extension);
    }
  }
  error = "unknown type '" + word + "': give a number from " + typeRangeText() +
          " or one of " + extensions;
  return nullptr;
}

std::string describeType(zebi::BitmapType type) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(type));
  const std::string number = std::to_string(static_cast<int>(type));
  return row != nullptr ? number + " " + row->extension : number;
}

std::int64_t pixelDataSize(zebi::BitmapType type, std::int64_t width,
                           std::int64_t height) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(type));
  if (row == nullptr || width < 0 || height < 0) {
    return -1;
  }
  // 3 or 4 bytes a pixel over two 32-bit sizes can overflow 64 bits; the
  // bound is this type's own, so that a size that fits is given exactly.
  if (width != 0 && height > (INT64_MAX / row->bytesPerPixel) / width) {
    return INT64_MAX;
  }
  return width * height * row->bytesPerPixel;
}

std::string typeRangeText() { return "0 to " + std::to_string(kRowCount - 1); }

std::string typeListText() {
  std::string text;
  for (int type = 0; type < kRowCount; ++type) {
    text += "  " + describeType(static_cast<zebi::BitmapType>(type));
  }
  return text;
}

std::string typeHelpText() {
  std::string text = "TYPE is a number from " + typeRangeText() +
                     " or the extension of its files:\n" + typeListText() +
                     "\n";
  for (int type = 0; type < kRowCount; ++type) {
    const std::vector<std::string> numbers =
        typesOfExtension(kRows[type].extension);
    // True only at the lowest type of a shared extension, so "mkro" gets its line at type 2 and
    // none at type 6.
    if (numbers.size() > 1 && numbers[0] == std::to_string(type)) {
      text += std::string("\"") + kRows[type].extension + "\" names both " +
              joinWords(numbers, "and") + ": give the number.\n";
    }
  }
  return text;
}

std::string typeCodesText() {
  std::map<int, bool> codes;  // sorted
  for (const BitmapTypeRow& row : kRows) {
    codes[row.typeCode] = true;
  }
  std::vector<std::string> runs;
  // The inner loop moves the iterator past the whole run, which is why this loop has no step of
  // its own. It relies on the map's rising order: code 1 stands alone, then 3 grows to 9.
  for (auto it = codes.begin(); it != codes.end();) {
    const int first = it->first;
    int last = first;
    for (++it; it != codes.end() && it->first == last + 1; ++it) {
      last = it->first;
    }
    // A run of two is listed as two numbers; "to" is used from three codes on.
    if (last - first >= 2) {
      runs.push_back(std::to_string(first) + " to " + std::to_string(last));
    } else {
      for (int code = first; code <= last; ++code) {
        runs.push_back(std::to_string(code));
      }
    }
  }
  return joinWords(runs, "and");
}

std::string bytesPerPixelText() {
  std::map<int, std::vector<std::string>> bySize;
  for (int type = 0; type < kRowCount; ++type) {
    const BitmapTypeRow& row = kRows[type];
    const std::vector<std::string> numbers = typesOfExtension(row.extension);
    // The list is never empty, since a row's own extension always matches. Only the first row's
    // size is shown, so rows that share an extension must have the same bytesPerPixel.
    if (numbers[0] != std::to_string(type)) {
      continue;  // a shared extension is named once, with its numbers
    }
    std::string word = row.extension;
    if (numbers.size() > 1) {
      word += " (" + joinWords(numbers, "and") + ")";
    }
    // One-byte types get no channel text, so gray appears by its name alone.
    if (row.bytesPerPixel > 1 && row.channels[0] != '\0') {
      word += std::string(" (") + row.channels + ")";
    }
    bySize[row.bytesPerPixel].push_back(word);
  }
  std::string text;
  for (const auto& [bytes, words] : bySize) {
    std::string line;
    for (const std::string& word : words) {
      line += (line.empty() ? "" : ", ") + word;
    }
    text += "  " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
            " a pixel: " + line + "\n";
  }
  return text;
}

}  // namespace zeb_tool
