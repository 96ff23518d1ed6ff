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
