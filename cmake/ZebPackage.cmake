# The Windows zip of the installed tree, made by CPack (`make package`,
# scripts/package.sh): what `cmake --install` puts under the prefix, with
# every DLL and program stripped of its debug information, which goes to a
# symbols zip of its own (<name>-symbols.zip: bin/<file>.debug, each named
# by its binary's .gnu_debuglink). The Linux build is packaged as Debian
# packages are, from debian/ (dpkg-buildpackage), not by CPack.
set(CPACK_PACKAGE_NAME zeb-storage)
set(CPACK_PACKAGE_VENDOR "Zeb.Storage developers")
set(CPACK_PACKAGE_CONTACT "Zeb.Storage developers <zeb-storage@users.noreply.github.com>")
# The release's version, or between releases a snapshot's that sorts after
# it (scripts/package.sh gives <release>+git<commit date>.<commit>). Empty
# means the project's own, so that a build folder configured before a
# release still configures after it.
set(ZEB_PACKAGE_VERSION "" CACHE STRING "The packages' version (empty: the project's)")
set(_zeb_package_version "${ZEB_PACKAGE_VERSION}")
if(_zeb_package_version STREQUAL "")
  set(_zeb_package_version ${PROJECT_VERSION})
endif()
if(NOT _zeb_package_version MATCHES "^${PROJECT_VERSION}(\\+git[0-9]+\\.[0-9a-f]+)?$")
  message(FATAL_ERROR "ZEB_PACKAGE_VERSION '${_zeb_package_version}' is neither ${PROJECT_VERSION} nor a snapshot of it")
endif()
set(CPACK_PACKAGE_VERSION ${_zeb_package_version})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library that keeps a host's raster bitmaps in files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  # bin/, lib/, include/ and share/doc/ at the top of the zip's one folder.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  find_program(ZEB_OBJCOPY NAMES ${CMAKE_OBJCOPY} x86_64-w64-mingw32-objcopy REQUIRED)
  find_program(ZEB_STRIP NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip REQUIRED)
  find_program(ZEB_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump REQUIRED)
  set(CPACK_ZEB_OBJCOPY ${ZEB_OBJCOPY})
  set(CPACK_ZEB_OBJDUMP ${ZEB_OBJDUMP})
  set(CPACK_ZEB_STRIP ${ZEB_STRIP})
  set(CPACK_ZEB_SYMBOLS_ZIP
    ${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_PACKAGE_NAME}-${_zeb_package_version}-${CPACK_SYSTEM_NAME}-symbols.zip)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zeb_split_debug.cmake)
  include(CPack)
endif()

# What the package tests (tests/package/packages) check the packages against.
file(WRITE ${PROJECT_BINARY_DIR}/zeb_package_facts.cmake
  "set(ZEB_VERSION ${PROJECT_VERSION})\nset(ZEB_SOVERSION ${ZEB_STORAGE_SOVERSION})\nset(ZEB_C_SOVERSION ${ZEB_STORAGE_C_SOVERSION})\n")
