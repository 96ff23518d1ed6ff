/*
 * Supplies the base writer's refusal of loose pieces, and the colour lookups from which
 * PictureShape::rowBytes() and the messages take their channel counts and names.
 */
#include "pictures/common/picture_codec.h"

namespace zeb_tool {

void PictureWriter::writePiece(const unsigned char*, std::size_t) {
  throw std::logic_error("this picture writer takes whole rows only");
}

int samplesPerPixel(PictureColour colour) {
  switch (colour) {
    case PictureColour::kGray:
      return 1;
    case PictureColour::kRgb:
    case PictureColour::kYcbcr:
      return 3;
    case PictureColour::kCmyk:
      return 4;
  }
  // Reached only by a value outside the enumerators, which counts as gray.
  return 1;
}

const char* colourName(PictureColour colour) {
  switch (colour) {
    case PictureColour::kGray:
      return "gray";
    case PictureColour::kRgb:
      return "RGB";
    case PictureColour::kYcbcr:
      return "YCbCr";
    case PictureColour::kCmyk:
      return "CMYK";
  }
  return "gray";
}

}  // namespace zeb_tool
