/*
 * Carries the description of one bitmap as plain values: each setter stores its argument unchecked
 * and the matching getter hands it back, with no lock and no link between fields, so keeping them
 * consistent is up to the caller.
 */
#include "kest/iface/zebi/bitmap_info.h"

namespace kest {
namespace iface {
namespace zebi {

// Zero is also a valid bitmap id and kBitmapTypeRas a real type, so a fresh object cannot be told
// from one deliberately set to these values.
BitmapInfo::BitmapInfo()
    : bitmapId_(0),
      type_(kBitmapTypeRas),
      pixelWidth_(0),
      pixelHeight_(0),
      resolutionX_(0),
      resolutionY_(0),
      externalId_(0),
      sensitive_(false),
      size_(0),
      sizeCompressed_(0) {}

int BitmapInfo::getBitmapId() const { return bitmapId_; }
void BitmapInfo::setBitmapId(int bitmapId) { bitmapId_ = bitmapId; }
BitmapType BitmapInfo::getType() const { return type_; }
// A type outside the name table is kept as given; bitmapNameTypeOf returns nullptr for it.
void BitmapInfo::setType(BitmapType type) { type_ = type; }
int BitmapInfo::getPixelWidth() const { return pixelWidth_; }
void BitmapInfo::setPixelWidth(int pixelWidth) { pixelWidth_ = pixelWidth; }
int BitmapInfo::getPixelHeight() const { return pixelHeight_; }
void BitmapInfo::setPixelHeight(int pixelHeight) { pixelHeight_ = pixelHeight; }
int BitmapInfo::getResolutionX() const { return resolutionX_; }
void BitmapInfo::setResolutionX(int resolutionX) { resolutionX_ = resolutionX; }
int BitmapInfo::getResolutionY() const { return resolutionY_; }
void BitmapInfo::setResolutionY(int resolutionY) { resolutionY_ = resolutionY; }
int BitmapInfo::getExternalId() const { return externalId_; }
void BitmapInfo::setExternalId(int externalId) { externalId_ = externalId; }
bool BitmapInfo::getSensitive() const { return sensitive_; }
void BitmapInfo::setSensitive(bool sensitive) { sensitive_ = sensitive; }
int BitmapInfo::getSize() const { return size_; }
void BitmapInfo::setSize(int size) { size_ = size; }
int BitmapInfo::getSizeCompressed() const { return sizeCompressed_; }
void BitmapInfo::setSizeCompressed(int sizeCompressed) {
  sizeCompressed_ = sizeCompressed;
}

}  // namespace zebi
}  // namespace iface
}  // namespace kest
