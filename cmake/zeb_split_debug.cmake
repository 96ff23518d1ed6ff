# Run by CPack on the staged tree before it zips it: each DLL and program
# under bin/ that carries debug information gives it to <file>.debug, is
# stripped of it, and names that file in its .gnu_debuglink; the .debug
# files leave the staged tree for the symbols zip (CPACK_ZEB_SYMBOLS_ZIP),
# under the same folder, so that unzipping both into one place puts each
# next to its binary, where gdb looks.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_DIRECTORY}/*.dll" "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
if(NOT binaries)
  message(FATAL_ERROR "no DLL or program under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
set(symbols "${CPACK_TEMPORARY_DIRECTORY}/../symbols")
file(REMOVE_RECURSE "${symbols}")

# run(<command...>): stops the packaging unless the command succeeds.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}")
  endif()
  set(RUN_OUT "${out}" PARENT_SCOPE)
endfunction()

set(debug_files)
foreach(binary IN LISTS binaries)
  get_filename_component(dir "${binary}" DIRECTORY)
  get_filename_component(name "${binary}" NAME)
  file(RELATIVE_PATH relative "${CPACK_TEMPORARY_DIRECTORY}/.." "${dir}")
  run("${CPACK_ZEB_OBJDUMP}" -h "${binary}")
  if(NOT RUN_OUT MATCHES "\\.debug_info")
    # Nothing to keep; stripped all the same.
    run("${CPACK_ZEB_STRIP}" --strip-debug "${binary}")
    continue()
  endif()
  file(MAKE_DIRECTORY "${symbols}/${relative}")
  set(debug "${symbols}/${relative}/${name}.debug")
  run("${CPACK_ZEB_OBJCOPY}" --only-keep-debug "${binary}" "${debug}")
  run("${CPACK_ZEB_STRIP}" --strip-debug "${binary}")
  # The link names the file alone and carries its checksum.
  run("${CPACK_ZEB_OBJCOPY}" "--add-gnu-debuglink=${debug}" "${binary}")
  list(APPEND debug_files "${relative}/${name}.debug")
endforeach()
if(NOT debug_files)
  message(FATAL_ERROR "no binary under ${CPACK_TEMPORARY_DIRECTORY} carried debug information")
endif()
# A build that names its time (SOURCE_DATE_EPOCH) gives every file and
# folder of both zips that time: the zips hold no time of the build.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(ZEB_FIND find REQUIRED)
  find_program(ZEB_TOUCH touch REQUIRED)
  foreach(tree "${CPACK_TEMPORARY_DIRECTORY}" "${symbols}")
    run("${ZEB_FIND}" "${tree}" -exec "${ZEB_TOUCH}" -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +)
  endforeach()
endif()
get_filename_component(zip_dir "${CPACK_ZEB_SYMBOLS_ZIP}" DIRECTORY)
file(MAKE_DIRECTORY "${zip_dir}")
file(REMOVE "${CPACK_ZEB_SYMBOLS_ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${CPACK_ZEB_SYMBOLS_ZIP}" --format=zip -- ${debug_files}
  WORKING_DIRECTORY "${symbols}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write ${CPACK_ZEB_SYMBOLS_ZIP}")
endif()
