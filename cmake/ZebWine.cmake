# Runs the Windows programs of this build under Wine: each build has its own
# Wine prefix, finds the library DLLs and the mingw runtime in bin/, and
# keeps Wine quiet.
include(${CMAKE_CURRENT_LIST_DIR}/ZebFindWine.cmake)

set(ZEB_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
set(ZEB_WINE_RUNNER ${PROJECT_BINARY_DIR}/wine-run)
set(ZEB_WINE_RETRY_LOG ${PROJECT_BINARY_DIR}/wine-run-retries.log)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.in ${ZEB_WINE_RUNNER} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEB_WINE_RUNNER})

# The mingw runtime DLLs the programs load.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _zeb_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE _zeb_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(_zeb_winpthread libwinpthread-1.dll
          PATHS /usr/${ZEB_MINGW_PREFIX}/lib /usr/${ZEB_MINGW_PREFIX}/bin NO_DEFAULT_PATH)
set(ZEB_MINGW_RUNTIME_DLLS ${_zeb_libstdcxx} ${_zeb_libgcc} ${_zeb_winpthread})
foreach(_dll IN LISTS ZEB_MINGW_RUNTIME_DLLS)
  if(NOT EXISTS "${_dll}")
    message(FATAL_ERROR "mingw runtime DLL not found: ${_dll}")
  endif()
  file(COPY ${_dll} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endforeach()
