// Common base of every interface that crosses the library boundary.
#ifndef KEST_IFACE_IREFERENCE_H_
#define KEST_IFACE_IREFERENCE_H_

namespace kest {
namespace iface {

// Objects are owned through std::shared_ptr and deleted through this
// virtual destructor, so a derived object is always destroyed whole, in
// the module that created it.
struct IReference {
  virtual ~IReference() = 0;
};

inline IReference::~IReference() {}

}  // namespace iface
}  // namespace kest

#endif  // KEST_IFACE_IREFERENCE_H_
