# The Python package in a package, as its user meets it:
#   CHANGES: the Debian packages unpacked into a temporary root; Debian's
#        python3 imports zeb_storage from the root's dist-packages, loads
#        the root's library, and the package's tests pass there with the
#        root's zeb tool.
#   ZIP: the Windows zip carries the package beside the DLLs, and the file
#        it finds its library by names the DLL that is there. No Windows
#        Python here: nothing runs.
include(${CMAKE_CURRENT_LIST_DIR}/deb_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/root")

if(ZIP)
  run_step("unzip" unzip -q "${ZIP}" -d "${WORK}/root")
  file(GLOB top LIST_DIRECTORIES true "${WORK}/root/*")
  expect_files("${top}" bin/zeb_storage/__init__.py bin/zeb_storage/_store.py
               bin/zeb_storage/_installed.py bin/zeb_storage_c.dll)
  file(STRINGS "${top}/bin/zeb_storage/_installed.py" relative REGEX "^LIBRARY_RELATIVE = ")
  if(NOT relative STREQUAL "LIBRARY_RELATIVE = \"../zeb_storage_c.dll\"")
    message(SEND_ERROR "the zip's package looks for its DLL elsewhere: ${relative}")
  endif()
  return()
endif()

set(root "${WORK}/root")
changes_debs(debs "${CHANGES}")
unpack_debs("${root}" ${debs})
set(multiarch "${MULTIARCH}")
set(libdir "${root}/usr/lib/${multiarch}")
set(site "${root}/usr/lib/python3/dist-packages")
# The libraries that the C interface library needs are found as ldconfig
# would find them once the package is installed.
set(environment --unset=ZEB_STORAGE_C_LIBRARY --unset=PYTHONHOME PYTHONPATH=${site}
    LD_LIBRARY_PATH=${libdir} PYTHONNOUSERSITE=1 PYTHONDONTWRITEBYTECODE=1
    ZEB_TOOL=${root}/usr/bin/zeb)
file(MAKE_DIRECTORY "${WORK}/run")
run_step("python3 -c 'import zeb_storage'" ${CMAKE_COMMAND} -E env ${environment}
  /usr/bin/python3 -c
  # Lines, not ";": run_step's arguments are a CMake list.
  # The library is named by its soname: the mapped file shows which one
  # the dynamic linker found.
  "import os, zeb_storage\nprint(os.path.realpath(zeb_storage.__file__))\nprint(zeb_storage.library_path)\nprint(*sorted({os.path.realpath(line.split()[-1]) for line in open('/proc/self/maps') if 'libzeb_storage_c' in line}))")
file(REAL_PATH "${root}" real_root)
set(expected "${real_root}/usr/lib/python3/dist-packages/zeb_storage/__init__.py\nlibzeb_storage_c\\.so\\.${C_SOVERSION}\n")
if(NOT STEP_OUT MATCHES "^${expected}${real_root}/usr/lib/${multiarch}/libzeb_storage_c\\.so\\.[0-9.]+\n$")
  message(SEND_ERROR "the package's zeb_storage is not what python3 imported:\n${STEP_OUT}")
endif()
# No plugin of whatever else the machine has installed takes part.
run_step("the Python package's tests" ${CMAKE_COMMAND} -E env ${environment}
  PYTEST_DISABLE_PLUGIN_AUTOLOAD=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider --basetemp=${WORK}/pytest
  -W error::pytest.PytestUnraisableExceptionWarning ${SOURCE}/python/tests)
