# Runs the package's tests (TESTS) or its benchmark (BENCHMARK) with PYTHON,
# in one of two settings:
#   PACKAGE_DIR and LIBRARY: the source folder of the package, with
#     ZEB_STORAGE_C_LIBRARY naming the built library; TOOL is the built
#     zeb tool.
#   INSTALL_FROM and PYTHONDIR: the build installed into WORK/prefix first;
#     the package found there with its own library (no
#     ZEB_STORAGE_C_LIBRARY), and the installed zeb tool.
# PRELOAD, when set, is the sanitizer runtime to preload into PYTHON. WORK
# holds what the run makes.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Nothing from the calling environment decides which package is found.
set(environment --unset=PYTHONPATH --unset=PYTHONHOME PYTHONNOUSERSITE=1
    PYTHONDONTWRITEBYTECODE=1)
if(PRELOAD)
  # Its reports go to files, as pytest holds standard error until a test
  # ends, which an abort never lets it do; they are shown below.
  list(APPEND environment LD_PRELOAD=${PRELOAD}
       ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:log_path=${WORK}/sanitizer)
endif()

if(INSTALL_FROM)
  set(prefix "${WORK}/prefix")
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${INSTALL_FROM}" --prefix "${prefix}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
  endif()
  set(site "${prefix}/${PYTHONDIR}")
  list(APPEND environment PYTHONPATH=${site} --unset=ZEB_STORAGE_C_LIBRARY
       ZEB_TOOL=${prefix}/bin/zeb)
  # The installed package, with the library installed beside it.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${environment} ${PYTHON} -c
      "import os, zeb_storage; print(os.path.realpath(zeb_storage.__file__)); print(os.path.realpath(zeb_storage.library_path))"
    WORKING_DIRECTORY "${WORK}"
    OUTPUT_VARIABLE out ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "import zeb_storage from ${site} failed:\n${error}")
  endif()
  file(REAL_PATH "${prefix}" real_prefix)
  string(REPLACE "\n" ";" found "${out}")
  list(GET found 0 package)
  list(GET found 1 library)
  if(NOT package STREQUAL "${real_prefix}/${PYTHONDIR}/zeb_storage/__init__.py")
    message(FATAL_ERROR "import zeb_storage found ${package}, not the installed package")
  endif()
  if(NOT library MATCHES "^${real_prefix}/")
    message(FATAL_ERROR "the installed package loaded ${library}, not the installed library")
  endif()
  message(STATUS "installed package ${package} loads ${library}")
else()
  list(APPEND environment PYTHONPATH=${PACKAGE_DIR} ZEB_STORAGE_C_LIBRARY=${LIBRARY})
  if(TOOL)
    list(APPEND environment ZEB_TOOL=${TOOL})
  endif()
endif()

if(BENCHMARK)
  file(MAKE_DIRECTORY "${WORK}/files")
  set(command ${PYTHON} ${BENCHMARK} ${BENCHMARK_ARGS} --dir ${WORK}/files)
else()
  # A callback's exception that ctypes could only print fails the run too.
  set(command ${PYTHON} -m pytest -q -p no:cacheprovider --basetemp=${WORK}/pytest
      -W error::pytest.PytestUnraisableExceptionWarning ${TESTS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${command}
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result)
file(GLOB sanitizer_logs "${WORK}/sanitizer.*")
foreach(log IN LISTS sanitizer_logs)
  file(READ "${log}" text)
  message("${log}:\n${text}")
endforeach()
if(NOT result EQUAL 0 OR sanitizer_logs)
  message(FATAL_ERROR "${command} failed (${result})")
endif()
