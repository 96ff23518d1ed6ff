// The bitmap description that crosses the storage boundary. It belongs to
// the bitmap-interface library: its members are defined there, not inline,
// so every access is a call into that library.
#ifndef KEST_IFACE_ZEBI_BITMAP_INFO_H_
#define KEST_IFACE_ZEBI_BITMAP_INFO_H_

#include <cstdint>

#include "kest/iface/zebi/zebi_export.h"

namespace kest {
namespace iface {
namespace zebi {

// The kinds of bitmap. Values 0 to 7 are known; any other 32-bit value is
// carried unchanged by whoever stores it.
enum BitmapType : std::int32_t {
  kBitmapTypeRas = 0,
  kBitmapTypeMll = 1,
  kBitmapTypeMkro = 2,
  kBitmapTypeGray = 3,
  kBitmapTypeRgb = 4,
  kBitmapTypeCmyk = 5,
  kBitmapTypeMkroAlt = 6,  // shares the "mkro" extension with kBitmapTypeMkro
  kBitmapTypeYcc = 7,
};

class ZEBI_API BitmapInfo {
 public:
  // Every number starts at 0, the type at kBitmapTypeRas, the flag clear.
  BitmapInfo();

  int getBitmapId() const;
  void setBitmapId(int bitmapId);

  BitmapType getType() const;
  void setType(BitmapType type);

  int getPixelWidth() const;
  void setPixelWidth(int pixelWidth);
  int getPixelHeight() const;
  void setPixelHeight(int pixelHeight);

  int getResolutionX() const;
  void setResolutionX(int resolutionX);
  int getResolutionY() const;
  void setResolutionY(int resolutionY);

  int getExternalId() const;
  void setExternalId(int externalId);

  bool getSensitive() const;
  void setSensitive(bool sensitive);

  int getSize() const;
  void setSize(int size);
  int getSizeCompressed() const;
  void setSizeCompressed(int sizeCompressed);

 private:
  int bitmapId_;
  BitmapType type_;
  int pixelWidth_;
  int pixelHeight_;
  int resolutionX_;
  int resolutionY_;
  int externalId_;
  bool sensitive_;
  int size_;
  int sizeCompressed_;
};

}  // namespace zebi
}  // namespace iface
}  // namespace kest

#endif  // KEST_IFACE_ZEBI_BITMAP_INFO_H_
