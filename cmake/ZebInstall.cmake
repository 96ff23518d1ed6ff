# `cmake --install` puts the public headers, the three libraries and the zeb
# tool under the prefix in the GNU layout (GNUInstallDirs), with the CMake
# package ZebStorage, the pkg-config file zeb-storage.pc and the
# documentation in share/doc/zeb-storage:
#
#   find_package(ZebStorage CONFIG REQUIRED)
#   target_link_libraries(host PRIVATE Zeb::storage)
#
#   c++ -std=c++17 host.cc $(pkg-config --cflags --libs zeb-storage)
#
# Imported targets: Zeb::storage (the storage; brings Zeb::zebi and the
# headers), Zeb::zebi (the bitmap-interface library), Zeb::vam_qor (the
# diagnostics library, for hosts that call it themselves), Zeb::iface
# (the interface headers alone), Zeb::dir_file_manager (the directory file
# manager, a static library for hosts built with the library's compiler),
# Zeb::storage_c (the C interface library) and Zeb::storage_portable (the
# header-only C++ interface over it, for hosts of any compiler). On Windows the DLLs, with the mingw
# runtime, go to bin/ and their import libraries to lib/.
include(CMakePackageConfigHelpers)

set(ZEB_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZebStorage)
set(ZEB_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set_target_properties(zeb_iface PROPERTIES EXPORT_NAME iface)
set_target_properties(zeb_storage PROPERTIES EXPORT_NAME storage)

set(_zeb_installed_libraries zeb_storage zebi vam_qor)
if(NOT WIN32)
  # Installed where the dynamic linker looks anyway (/usr/lib/<arch>, as a
  # distribution installs it), the binaries carry no run path; anywhere
  # else they find their libraries relative to themselves, wherever the
  # prefix is moved.
  set(_zeb_system_dirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES}
                       ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST _zeb_system_dirs)
    file(RELATIVE_PATH _zeb_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(${_zeb_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
    if(TARGET zeb)
      set_target_properties(zeb PROPERTIES INSTALL_RPATH "$ORIGIN/${_zeb_bin_to_lib}")
    endif()
    if(TARGET zeb_storage_c)
      set_target_properties(zeb_storage_c PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
  endif()
endif()

install(TARGETS zeb_iface ${_zeb_installed_libraries}
  EXPORT ZebStorageTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET zeb_storage_c)
  # The C interface: the library for running hosts (c_runtime), its import
  # library, link and headers for building them (c_dev).
  set_target_properties(zeb_storage_c PROPERTIES EXPORT_NAME storage_c)
  set_target_properties(zeb_storage_portable PROPERTIES EXPORT_NAME storage_portable)
  set_target_properties(zeb_dir_file_manager PROPERTIES EXPORT_NAME dir_file_manager)
  install(TARGETS zeb_storage_c zeb_storage_portable
    EXPORT ZebStorageTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT c_runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT c_runtime
      NAMELINK_COMPONENT c_dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT c_dev)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/tarnix/zeb/storage_c/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT c_dev)
  # The directory file manager, for C++ hosts of the library's compiler.
  install(TARGETS zeb_dir_file_manager
    EXPORT ZebStorageTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dir_file_manager_dev)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/dir_file_manager/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dir_file_manager_dev)
endif()
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/iface/include/
    ${PROJECT_SOURCE_DIR}/tarnix/zeb/storage/include/
    ${ZEB_VERSION_INCLUDE_DIR}/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET zeb)
  install(TARGETS zeb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(WIN32 AND ZEB_MINGW_RUNTIME_DLLS)
  install(FILES ${ZEB_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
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

# zeb-storage.pc names the prefix it is installed under, which is known only
# at install time (`cmake --install --prefix`, a package's staging). A
# Windows zip is unpacked anywhere, so there the prefix is found from the
# file's own place.
foreach(_zeb_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_zeb_dir}}")
    set(ZEB_PC_${_zeb_dir} "${CMAKE_INSTALL_${_zeb_dir}}")
  else()
    set(ZEB_PC_${_zeb_dir} "\${prefix}/${CMAKE_INSTALL_${_zeb_dir}}")
  endif()
endforeach()
if(WIN32)
  file(RELATIVE_PATH _zeb_pc_to_prefix /prefix/${ZEB_INSTALL_PKGCONFIGDIR} /prefix)
  string(REGEX REPLACE "/$" "" _zeb_pc_to_prefix "${_zeb_pc_to_prefix}")
  set(ZEB_PC_PREFIX "\${pcfiledir}/${_zeb_pc_to_prefix}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zeb-storage.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/zeb-storage.pc @ONLY)
else()
  set(ZEB_PC_PREFIX "@ZEB_PC_PREFIX@")  # filled in at install time
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zeb-storage.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/zeb-storage.pc.in @ONLY)
  install(CODE "
    set(ZEB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/pkgconfig/zeb-storage.pc.in\"
                   \"${PROJECT_BINARY_DIR}/pkgconfig/zeb-storage.pc\" @ONLY)")
endif()
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/zeb-storage.pc
  DESTINATION ${ZEB_INSTALL_PKGCONFIGDIR})

install(FILES
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
