// Import/export decoration of the storage library.
#ifndef KEST_TARNIX_ZEB_ZEB_STORAGE_EXPORT_H_
#define KEST_TARNIX_ZEB_ZEB_STORAGE_EXPORT_H_

#if defined(_WIN32)
#if defined(ZEB_STORAGE_BUILDING)
#define ZEB_STORAGE_API __declspec(dllexport)
#else
// Code that links against the DLL lands here, so it must not define ZEB_STORAGE_BUILDING.
#define ZEB_STORAGE_API __declspec(dllimport)
#endif
#else
// Keeps the symbol exported even under -fvisibility=hidden.
#define ZEB_STORAGE_API __attribute__((visibility("default")))
#endif

#endif  // KEST_TARNIX_ZEB_ZEB_STORAGE_EXPORT_H_
