# The version, taken from project(VERSION) alone: a generated public header,
# the shared libraries' VERSION and SOVERSION, and on Windows a VERSIONINFO
# resource in each DLL.

# SOVERSION numbers the binary interface, not the release: it changes only
# when a host built against the old libraries could no longer load the new
# ones, that is when a class layout, a vtable order, an exported name or an
# exported function's signature changes. Releases that keep the interface
# keep it.
set(ZEB_STORAGE_SOVERSION 0)
# The Linux export list's version node carries the same number.
set(ZEB_STORAGE_VERSION_NODE ZEB_STORAGE_${ZEB_STORAGE_SOVERSION})
# The C interface library numbers its own binary interface: its functions
# and structs change apart from the C++ interfaces.
set(ZEB_STORAGE_C_SOVERSION 1)
set(ZEB_STORAGE_C_VERSION_NODE ZEB_STORAGE_C_${ZEB_STORAGE_C_SOVERSION})

set(ZEB_VERSION_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zeb_storage_version.h.in
  ${ZEB_VERSION_INCLUDE_DIR}/kest/tarnix/zeb/zeb_storage_version.h @ONLY)

# zeb_versioned_library(<target> <description>): libzeb_storage.so.0 links to
# libzeb_storage.so.0.4.0 on Linux; on Windows the DLL carries a version
# resource (zeb_version_resource).
function(zeb_versioned_library target description)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${ZEB_STORAGE_SOVERSION})
  zeb_version_resource(${target} "${description}")
endfunction()

# zeb_version_resource(<target> <description>): on Windows the DLL or
# program carries the product name, the description and the file and
# product versions, as its properties show them; elsewhere nothing.
function(zeb_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ZEB_RC_FILE_TYPE VFT_APP)
    set(ZEB_RC_FILE_NAME "${target}.exe")
  else()
    set(ZEB_RC_FILE_TYPE VFT_DLL)
    set(ZEB_RC_FILE_NAME "${target}.dll")
  endif()
  set(ZEB_RC_DESCRIPTION "${description}")
  set(ZEB_RC_INTERNAL_NAME "${target}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zeb_version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
