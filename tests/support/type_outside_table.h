// A bitmap type the library's type table does not hold, for the tests of
// what the storage does with one.
#ifndef TESTS_SUPPORT_TYPE_OUTSIDE_TABLE_H_
#define TESTS_SUPPORT_TYPE_OUTSIDE_TABLE_H_

#include "bitmap_name/bitmap_name.h"
#include "kest/iface/zebi/bitmap_info.h"

namespace zeb_test {

// The first value past the table's last row, so that a type added to the
// table moves it along.
inline constexpr kest::iface::zebi::BitmapType kTypeOutsideTable =
    static_cast<kest::iface::zebi::BitmapType>(
        kest::tarnix::zeb::kBitmapNameTypeCount);

}  // namespace zeb_test

#endif  // TESTS_SUPPORT_TYPE_OUTSIDE_TABLE_H_
