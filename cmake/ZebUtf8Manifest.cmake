# Every Windows program of this build carries the application manifest
# utf8.manifest, which makes its process code page UTF-8: the paths and
# arguments a user types reach the library as UTF-8, the text the Linux
# build takes as it is. A DLL runs in its program's code page, so only
# executables get it.

set(_zeb_utf8_manifest_rc ${PROJECT_BINARY_DIR}/utf8_manifest.rc)
set(ZEB_UTF8_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/utf8.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/utf8_manifest.rc.in
  ${_zeb_utf8_manifest_rc} @ONLY)

# The executables made in `directory` and every folder below it.
function(_zeb_executables_under directory result)
  set(found "")
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    _zeb_executables_under(${folder} below)
    list(APPEND found ${below})
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# Called once, after every folder of the build is added, so that no
# program, not even one added later, goes without the manifest. A test of
# what a host without it gets sets its target property ZEB_UTF8_MANIFEST
# to OFF.
function(zeb_add_utf8_manifests)
  if(NOT WIN32)
    return()
  endif()
  _zeb_executables_under(${PROJECT_SOURCE_DIR} programs)
  set(with "")
  set(without "")
  foreach(program IN LISTS programs)
    get_target_property(wanted ${program} ZEB_UTF8_MANIFEST)
    if(wanted STREQUAL "OFF")
      list(APPEND without "$<TARGET_FILE:${program}>")
    else()
      target_sources(${program} PRIVATE ${_zeb_utf8_manifest_rc})
      list(APPEND with "$<TARGET_FILE:${program}>")
    endif()
  endforeach()
  if(ZEB_BUILD_TESTS)
    add_test(NAME Scripts.EveryProgramRunsInTheUtf8CodePage
      COMMAND ${CMAKE_COMMAND} "-DWITH=${with}" "-DWITHOUT=${without}"
        -P ${PROJECT_SOURCE_DIR}/tests/scripts/utf8_manifest_test.cmake)
  endif()
endfunction()
