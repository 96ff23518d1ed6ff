# `cmake --install` puts the public headers, the three libraries and the zeb
# tool under the prefix, with the CMake package ZebStorage:
#
#   find_package(ZebStorage CONFIG REQUIRED)
#   target_link_libraries(host PRIVATE Zeb::storage)
#
# Imported targets: Zeb::storage (the storage; brings Zeb::zebi and the
# headers), Zeb::zebi (the bitmap-interface library), Zeb::vam_qor (the
# diagnostics library, for hosts that call it themselves) and Zeb::iface
# (the interface headers alone). On Windows the DLLs, with the mingw
# runtime, go to bin/ and their import libraries to lib/.
include(CMakePackageConfigHelpers)

set(ZEB_INSTALL_CMAKEDIR lib/cmake/ZebStorage)

set_target_properties(zeb_iface PROPERTIES EXPORT_NAME iface)
set_target_properties(zeb_storage PROPERTIES EXPORT_NAME storage)

set(_zeb_installed_binaries zeb_storage zebi vam_qor)
if(TARGET zeb)
  list(APPEND _zeb_installed_binaries zeb)
endif()
if(NOT WIN32)
  # Installed programs and libraries find their libraries beside them,
  # wherever the prefix is moved.
  set_target_properties(${_zeb_installed_binaries} PROPERTIES
    INSTALL_RPATH "$ORIGIN/../lib")
endif()

install(TARGETS zeb_iface zebi vam_qor zeb_storage
  EXPORT ZebStorageTargets
  RUNTIME DESTINATION bin
  LIBRARY DESTINATION lib
  ARCHIVE DESTINATION lib)
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/iface/include/
    ${PROJECT_SOURCE_DIR}/tarnix/zeb/storage/include/
  DESTINATION include)
if(TARGET zeb)
  install(TARGETS zeb RUNTIME DESTINATION bin)
endif()
if(WIN32 AND ZEB_MINGW_RUNTIME_DLLS)
  install(FILES ${ZEB_MINGW_RUNTIME_DLLS} DESTINATION bin)
endif()

install(EXPORT ZebStorageTargets
  NAMESPACE Zeb::
  FILE ZebStorageTargets.cmake
  DESTINATION ${ZEB_INSTALL_CMAKEDIR})
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/ZebStorageConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZebStorageConfig.cmake
  INSTALL_DESTINATION ${ZEB_INSTALL_CMAKEDIR})
# Before 1.0 a minor version may change the interfaces.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/ZebStorageConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/ZebStorageConfig.cmake
    ${PROJECT_BINARY_DIR}/ZebStorageConfigVersion.cmake
  DESTINATION ${ZEB_INSTALL_CMAKEDIR})
