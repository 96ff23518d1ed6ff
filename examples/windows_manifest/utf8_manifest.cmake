# example_utf8_manifest(<target>): on Windows, gives the program the
# application manifest utf8.manifest beside this file, which sets its code
# page to UTF-8 (see the host guide, "Names outside ASCII on Windows"). It
# is the program's manifest that counts: the DLLs run in its code page.
if(WIN32)
  enable_language(RC)
endif()

function(example_utf8_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  # Resource 1 of type 24 (RT_MANIFEST), the one Windows reads at start.
  file(CONFIGURE OUTPUT ${rc}
    CONTENT "1 24 \"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/utf8.manifest\"\n")
  target_sources(${target} PRIVATE ${rc})
endfunction()
