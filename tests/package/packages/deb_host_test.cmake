# Builds the example host against the Debian package unpacked into a
# temporary root, with the host's compiler, and runs it:
#   MODE find_package: CMake finds ZebStorage under the root's /usr;
#   MODE pkg-config:   `pkg-config --cflags --libs zeb-storage`, the root
#                      being the pkg-config sysroot.
include(${SOURCE}/tests/package/package_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(root "${WORK}/root")
run_step("dpkg-deb -x" dpkg-deb -x "${DEB}" "${root}")
run_step("dpkg-architecture" dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${STEP_OUT}" multiarch)
set(libdir "${root}/usr/lib/${multiarch}")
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
  run_step("pkg-config --modversion" pkg-config --modversion zeb-storage)
  if(NOT STEP_OUT STREQUAL "${VERSION}\n")
    message(SEND_ERROR "pkg-config gives version ${STEP_OUT}")
  endif()
  run_step("pkg-config --cflags --libs" pkg-config --cflags --libs zeb-storage)
  string(STRIP "${STEP_OUT}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  foreach(flag "-I${root}/usr/include" "-L${libdir}" -lzeb_storage -lzebi -lvam_qor)
    if(NOT flag IN_LIST flags)
      message(SEND_ERROR "pkg-config gives no ${flag}: ${flags}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${example}")
  set(program "${example}/zeb_example_host")
  run_step("building the example host with pkg-config's flags"
           c++ -std=c++17 "${SOURCE}/examples/host/main.cc" -o "${program}" ${flags})
endif()

set(ENV{LD_LIBRARY_PATH} "${libdir}")
file(MAKE_DIRECTORY "${WORK}/run")
expect_output("the example host" "${EXAMPLE_HOST_OUTPUT}" "${WORK}/run" "${program}" store)
