# Lists the functions a shared library exports and fails unless the one
# export is kest::tarnix::zeb::IBitmapStorage::GetStorage; on Linux it must
# also be bound to the version node VERSION_NODE.
set(expected "_ZN4kest6tarnix3zeb14IBitmapStorage10GetStorageESt10shared_ptrINS_5iface12filemanageri12IFilemanagerEE")
include(${CMAKE_CURRENT_LIST_DIR}/list_exports.cmake)
zeb_list_exports()
if(NOT functions STREQUAL expected)
  message(FATAL_ERROR "expected exactly ${expected}, got: ${functions}")
endif()
if(others)
  message(FATAL_ERROR "the library exports data symbols as well: ${others}")
endif()
if(KIND STREQUAL "elf" AND NOT nodes STREQUAL VERSION_NODE)
  message(FATAL_ERROR "expected ${expected} in version node ${VERSION_NODE}, got: '${nodes}'")
endif()
