// Import/export decoration of the bitmap-interface library (zebi).
#ifndef KEST_IFACE_ZEBI_ZEBI_EXPORT_H_
#define KEST_IFACE_ZEBI_ZEBI_EXPORT_H_

#if defined(_WIN32)
#if defined(ZEBI_BUILDING)
#define ZEBI_API __declspec(dllexport)
#else
#define ZEBI_API __declspec(dllimport)
#endif
#else
#define ZEBI_API __attribute__((visibility("default")))
#endif

#endif  // KEST_IFACE_ZEBI_ZEBI_EXPORT_H_
