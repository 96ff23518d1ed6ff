# Lists the functions the C interface library exports and fails unless they
# are exactly the functions its header declares (ZEB_STORAGE_C_API ...
# name(...)), with no data symbol; on Linux each must be bound to the
# version node VERSION_NODE.
file(READ ${HEADER} header)
# A declaration may break its line between the result type and the name.
string(REGEX MATCHALL "ZEB_STORAGE_C_API[^;(]*[ \n*]([a-z_0-9]+)\\(" declarations "${header}")
set(expected "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ \n*]([a-z_0-9]+)\\($" "\\1" name "${declaration}")
  # The export macro's own definitions match too; the functions are zeb_*.
  if(name MATCHES "^zeb_")
    list(APPEND expected ${name})
  endif()
endforeach()
list(SORT expected)
if(NOT expected)
  message(FATAL_ERROR "no function declared in ${HEADER}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/list_exports.cmake)
zeb_list_exports()
set(unbound "")
foreach(function node IN ZIP_LISTS functions nodes)
  if(KIND STREQUAL "elf" AND NOT node STREQUAL VERSION_NODE)
    list(APPEND unbound "${function}@${node}")
  endif()
endforeach()
list(SORT functions)
if(NOT functions STREQUAL expected)
  message(FATAL_ERROR "expected exactly the header's functions ${expected}, got: ${functions}")
endif()
if(others)
  message(FATAL_ERROR "the library exports other symbols as well: ${others}")
endif()
if(unbound)
  message(FATAL_ERROR "not in version node ${VERSION_NODE}: ${unbound}")
endif()
