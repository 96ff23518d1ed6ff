# zeb_host_library(<target>): a shared library as a host process loads it:
# the storage, the host environment's bitmap-interface and diagnostics
# libraries, and the tests' recording builds of those. Only what is marked
# for export is seen outside; on Windows the DLL has no "lib" prefix, as DLLs
# are named there, while its import library keeps it.
function(zeb_host_library target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
  endif()
endfunction()

# zeb_export_list(<target> <map.in>): on Linux, the library exports what the
# version script made from <map.in> lists and nothing else, and (unsanitized)
# must resolve every symbol at link time.
function(zeb_export_list target map_in)
  if(WIN32)
    return()
  endif()
  get_filename_component(name ${map_in} NAME_WLE)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${map_in} ${map} @ONLY)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  if(NOT ZEB_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
endfunction()
