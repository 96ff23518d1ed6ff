# `cmake --install` puts the public headers, the libraries and the zeb tool
# under the prefix in the GNU layout (GNUInstallDirs), with the CMake
# package ZebStorage, a pkg-config file per library and the documentation
# in share/doc/zeb-storage:
#
#   find_package(ZebStorage CONFIG REQUIRED)
#   target_link_libraries(host PRIVATE Zeb::storage)
#
#   c++ -std=c++17 host.cc $(pkg-config --cflags --libs zeb-storage zebi)
#
# Imported targets: Zeb::storage (the storage; brings Zeb::zebi and the
# headers), Zeb::zebi (the bitmap-interface library), Zeb::vam_qor (the
# diagnostics library, for hosts that call it themselves), Zeb::iface
# (the interface headers alone), Zeb::dir_file_manager (the directory file
# manager, a static library for hosts built with the library's compiler),
# Zeb::storage_c (the C interface library) and Zeb::storage_portable (the
# header-only C++ interface over it, for hosts of any compiler). On Windows
# the DLLs, with the mingw runtime, go to bin/ and their import libraries
# to lib/.
#
# Each library is installed on its own: its headers, its targets file
# (ZebStorage<Name>Targets.cmake) and its .pc, so that a distribution can
# put each in a package of its own, and a host's own zebi or vam_qor can
# take the place of the stand-in's files.
include(CMakePackageConfigHelpers)

set(ZEB_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZebStorage)
set(ZEB_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set_target_properties(zeb_iface PROPERTIES EXPORT_NAME iface)
set_target_properties(zeb_storage PROPERTIES EXPORT_NAME storage)

# The installed libraries, one row each:
#   library [targets that go with it]|export set|pc name|the pc's Requires.private|description
# The export set is ZebStorage<set>Targets (ZebStorageTargets for the
# storage's, ""); the .pc links the library. A library added to the
# installed set is one more row here (and its packages in debian/).
set(ZEB_INSTALLED_LIBRARIES
  "zebi|Zebi|zebi||Zeb.Storage's stand-in of the host's bitmap-interface library"
  "vam_qor|VamQor|vam_qor||Zeb.Storage's stand-in of the host's diagnostics library"
  "zeb_storage zeb_iface||zeb-storage|zebi|Zeb.Storage: keeps a host's raster bitmaps in files named after their description")
if(TARGET zeb_storage_c)
  set_target_properties(zeb_storage_c PROPERTIES EXPORT_NAME storage_c)
  set_target_properties(zeb_storage_portable PROPERTIES EXPORT_NAME storage_portable)
  set_target_properties(zeb_dir_file_manager PROPERTIES EXPORT_NAME dir_file_manager)
  list(APPEND ZEB_INSTALLED_LIBRARIES
    "zeb_storage_c zeb_storage_portable|StorageC|zeb-storage-c|zeb-storage|Zeb.Storage's C interface: plain C functions over the storage"
    "zeb_dir_file_manager|DirFileManager|zeb-dir-file-manager|zeb-storage|Zeb.Storage's directory file manager: a host's bitmap files in one folder")
endif()

set(_zeb_installed_targets)
foreach(_zeb_row IN LISTS ZEB_INSTALLED_LIBRARIES)
  string(REPLACE "|" ";" _zeb_row "${_zeb_row}")
  list(GET _zeb_row 0 _zeb_targets)
  string(REGEX REPLACE " .*" "" _zeb_target "${_zeb_targets}")
  list(APPEND _zeb_installed_targets ${_zeb_target})
endforeach()

if(NOT WIN32)
  # Installed where the dynamic linker looks anyway (/usr/lib/<arch>, as a
  # distribution installs it), the binaries carry no run path; anywhere
  # else they find their libraries relative to themselves, wherever the
  # prefix is moved.
  set(_zeb_system_dirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES}
                       ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST _zeb_system_dirs)
    file(RELATIVE_PATH _zeb_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(${_zeb_installed_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
    if(TARGET zeb)
      set_target_properties(zeb PROPERTIES INSTALL_RPATH "$ORIGIN/${_zeb_bin_to_lib}")
    endif()
  endif()
endif()

# The .pc files name the prefix they are installed under, which is known
# only at install time (`cmake --install --prefix`, a package's staging). A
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
else()
  set(ZEB_PC_PREFIX "@ZEB_PC_PREFIX@")  # filled in at install time
endif()

# zeb_install_pc(<pc name> <library> <Requires.private> <description>)
function(zeb_install_pc name library requires description)
  set(ZEB_PC_NAME ${name})
  set(ZEB_PC_LIBRARY ${library})
  set(ZEB_PC_DESCRIPTION "${description}")
  set(ZEB_PC_REQUIRES "")
  if(requires)
    # The headers include the required library's; the host links it only
    # when it calls it itself.
    set(ZEB_PC_REQUIRES "Requires.private: ${requires}\n")
  endif()
  set(pc ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc)
  if(WIN32)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/zeb-library.pc.in ${pc} @ONLY)
  else()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/zeb-library.pc.in ${pc}.in @ONLY)
    install(CODE "
      set(ZEB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
      configure_file(\"${pc}.in\" \"${pc}\" @ONLY)")
  endif()
  install(FILES ${pc} DESTINATION ${ZEB_INSTALL_PKGCONFIGDIR})
endfunction()

foreach(_zeb_row IN LISTS ZEB_INSTALLED_LIBRARIES)
  string(REPLACE "|" ";" _zeb_row "${_zeb_row}")
  list(GET _zeb_row 0 _zeb_targets)
  list(GET _zeb_row 1 _zeb_export)
  list(GET _zeb_row 2 _zeb_pc)
  list(GET _zeb_row 3 _zeb_requires)
  list(GET _zeb_row 4 _zeb_description)
  separate_arguments(_zeb_targets)
  list(GET _zeb_targets 0 _zeb_target)
  install(TARGETS ${_zeb_targets}
    EXPORT ZebStorage${_zeb_export}Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT ZebStorage${_zeb_export}Targets
    NAMESPACE Zeb::
    FILE ZebStorage${_zeb_export}Targets.cmake
    DESTINATION ${ZEB_INSTALL_CMAKEDIR})
  zeb_install_pc(${_zeb_pc} ${_zeb_target} "${_zeb_requires}" "${_zeb_description}")
endforeach()

# The headers, each library's apart: the stand-ins' own, then the storage's
# with the interfaces it declares (the file manager, references).
install(FILES ${PROJECT_SOURCE_DIR}/iface/include/vam_qor.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/iface/include/kest/iface/zebi
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kest/iface)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/iface/include/kest/iface/filemanageri
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kest/iface)
install(FILES ${PROJECT_SOURCE_DIR}/iface/include/kest/iface/ireference.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kest/iface)
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/tarnix/zeb/storage/include/
    ${ZEB_VERSION_INCLUDE_DIR}/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET zeb_storage_c)
  # The C interface with the C++ one over it, and the directory file manager.
  install(DIRECTORY
      ${PROJECT_SOURCE_DIR}/tarnix/zeb/storage_c/include/
      ${PROJECT_SOURCE_DIR}/tarnix/zeb/dir_file_manager/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

if(TARGET zeb)
  install(TARGETS zeb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(WIN32 AND ZEB_MINGW_RUNTIME_DLLS)
  install(FILES ${ZEB_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# A Windows host is cross-built with the toolchain the package was built
# with: the package carries its toolchain file beside its CMake package.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw64.cmake
    DESTINATION ${ZEB_INSTALL_CMAKEDIR})
endif()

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

install(FILES
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
