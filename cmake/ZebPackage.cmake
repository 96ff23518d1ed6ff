# Packages of the installed tree, made by CPack (`make package`,
# scripts/package.sh): a Debian package from the Linux build, a zip from the
# Windows build. Both hold what `cmake --install` puts under the prefix.
set(CPACK_PACKAGE_NAME zeb-storage)
set(CPACK_PACKAGE_VENDOR "Zeb.Storage developers")
set(CPACK_PACKAGE_CONTACT "Zeb.Storage developers <zeb-storage@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library that keeps a host's raster bitmaps in files")
set(CPACK_PACKAGE_DESCRIPTION "\
Zeb.Storage is a C++17 library that a host process loads to keep its raster
bitmaps in files, through the host's own file manager. Each file's name
carries the bitmap's whole description, so after a restart every surviving
file is registered again from its name alone.
This package holds the shared libraries (the storage, its bitmap-interface
and diagnostics libraries), their headers, the CMake and pkg-config files,
and the zeb tool, a host program over a directory of bitmap files.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  # bin/, lib/, include/ and share/doc/ at the top of the zip's one folder.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  # Installed with DESTDIR into the staging folder, so that install-time
  # files (zeb-storage.pc) name the real prefix, not the staging one.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Dependencies as dpkg-shlibdeps finds them; a shlibs file for packages
  # that link against these libraries.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The Python package runs on Debian's python3 with its numpy.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # The libraries' cache is renewed through dpkg's trigger.
  file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # A Debian package documents its licence and its own history in
  # share/doc/<package>; only the package gets these two files.
  set(CPACK_CUSTOM_INSTALL_VARIABLES "ZEB_DEBIAN_DOCS=ON")
  set(ZEB_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${ZEB_DEBIAN_DIR}/copyright @ONLY)
  install(CODE "
    if(ZEB_DEBIAN_DOCS)
      set(ZEB_DEBIAN_DIR \"${ZEB_DEBIAN_DIR}\")
      set(ZEB_DEBIAN_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
      set(PROJECT_VERSION \"${PROJECT_VERSION}\")
      set(ZEB_DEBIAN_RELEASE \"${CPACK_DEBIAN_PACKAGE_RELEASE}\")
      set(ZEB_DEBIAN_MAINTAINER \"${CPACK_PACKAGE_CONTACT}\")
      include(\"${PROJECT_SOURCE_DIR}/cmake/debian/install_debian_docs.cmake\")
    endif()")
endif()

include(CPack)

# What the package tests (tests/package/packages) check the packages against.
file(WRITE ${PROJECT_BINARY_DIR}/zeb_package_facts.cmake
  "set(ZEB_VERSION ${PROJECT_VERSION})\nset(ZEB_SOVERSION ${ZEB_STORAGE_SOVERSION})\n")
