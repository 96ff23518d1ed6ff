# Builds the example host against the Debian packages unpacked into a
# temporary root, with the host's compiler, and runs it:
#   MODE find_package: CMake finds ZebStorage under the root's /usr;
#   MODE pkg-config:   each library's .pc, the root being the pkg-config
#                      sysroot; zeb-storage.pc links the storage alone.
include(${CMAKE_CURRENT_LIST_DIR}/deb_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(root "${WORK}/root")
changes_debs(debs "${CHANGES}")
unpack_debs("${root}" ${debs})
set(libdir "${root}/usr/lib/${MULTIARCH}")
set(example "${WORK}/example")

if(MODE STREQUAL "find_package")
  run_step("configuring the example host" ${CMAKE_COMMAND} -S "${SOURCE}/examples/host"
           -B "${example}" "-DCMAKE_PREFIX_PATH=${root}/usr")
  file(STRINGS "${example}/CMakeCache.txt" found REGEX "^ZebStorage_DIR:")
  if(NOT found MATCHES "=${libdir}/cmake/ZebStorage$")
    message(SEND_ERROR "find_package found another ZebStorage: ${found}")
  endif()
  run_step("building the example host" ${CMAKE_COMMAND} --build "${example}")
  set(program "${example}/zeb_example_host")
else()
  # The package's file names the real prefix, /usr; the sysroot puts the
  # unpacked root in front of its paths.
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${root}")
  set(ENV{PKG_CONFIG_LIBDIR} "${libdir}/pkgconfig")
  # <pc name>|<the one library it links>
  foreach(pc_library "zeb-storage|zeb_storage" "zebi|zebi" "vam_qor|vam_qor")
    string(REPLACE "|" ";" pc_library "${pc_library}")
    list(GET pc_library 0 pc)
    list(GET pc_library 1 library)
    run_step("pkg-config --modversion ${pc}" pkg-config --modversion ${pc})
    if(NOT STEP_OUT STREQUAL "${VERSION}\n")
      message(SEND_ERROR "pkg-config gives ${pc} the version ${STEP_OUT}")
    endif()
    run_step("pkg-config --libs ${pc}" pkg-config --libs ${pc})
    string(STRIP "${STEP_OUT}" libs)
    if(NOT libs STREQUAL "-L${libdir} -l${library}")
      message(SEND_ERROR "pkg-config --libs ${pc} gives '${libs}', not the library ${library} alone")
    endif()
    run_step("pkg-config --cflags ${pc}" pkg-config --cflags ${pc})
    string(STRIP "${STEP_OUT}" cflags)
    if(NOT cflags STREQUAL "-I${root}/usr/include")
      message(SEND_ERROR "pkg-config --cflags ${pc} gives '${cflags}'")
    endif()
  endforeach()
  # The example host calls the storage, the bitmap-interface and the
  # diagnostics library: it names each.
  run_step("pkg-config --cflags --libs" pkg-config --cflags --libs zeb-storage zebi vam_qor)
  string(STRIP "${STEP_OUT}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(MAKE_DIRECTORY "${example}")
  set(program "${example}/zeb_example_host")
  run_step("building the example host with pkg-config's flags"
           c++ -std=c++17 "${SOURCE}/examples/host/main.cc" -o "${program}" ${flags})
endif()

set(ENV{LD_LIBRARY_PATH} "${libdir}")
file(MAKE_DIRECTORY "${WORK}/run")
expect_output("the example host" "${EXAMPLE_HOST_OUTPUT}" "${WORK}/run" "${program}" store)
