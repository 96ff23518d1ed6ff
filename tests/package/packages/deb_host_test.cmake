# Builds the example host against the Debian packages unpacked into a
# temporary root, with the host's compiler, and runs it:
#   MODE find_package: CMake finds ZebStorage under the root's /usr;
#   MODE pkg-config:   each library's .pc, the root being the pkg-config
#                      sysroot; each .pc links its own library alone.
# With the C interface library, its example hosts too: the C one
# (examples/c_host) with either, the C++ one over it
# (examples/portable_host) with CMake.
include(${CMAKE_CURRENT_LIST_DIR}/deb_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(root "${WORK}/root")
changes_debs(debs "${CHANGES}")
unpack_debs("${root}" ${debs})
set(libdir "${root}/usr/lib/${MULTIARCH}")
set(example "${WORK}/example")

set(ENV{LD_LIBRARY_PATH} "${libdir}")
set(with_c FALSE)
if(EXISTS "${libdir}/libzeb_storage_c.so")
  set(with_c TRUE)
endif()

# run_host(<what> <program> <expected output>): runs it as its README
# says, in an empty folder with an empty store folder.
function(run_host what program expected)
  get_filename_component(name "${program}" NAME)
  set(run "${WORK}/run-${name}")
  file(MAKE_DIRECTORY "${run}/store")
  expect_output("${what}" "${expected}" "${run}" "${program}" store)
endfunction()

if(MODE STREQUAL "find_package")
  # <example folder>|<its program>|<what it prints>
  set(hosts "host|zeb_example_host|EXAMPLE_HOST_OUTPUT")
  if(with_c)
    list(APPEND hosts "c_host|zeb_c_example_host|ROAD_HOST_OUTPUT"
                      "portable_host|zeb_portable_example_host|ROAD_HOST_OUTPUT")
  endif()
  foreach(host IN LISTS hosts)
    string(REPLACE "|" ";" host "${host}")
    list(GET host 0 folder)
    list(GET host 1 name)
    list(GET host 2 output)
    set(build "${WORK}/${folder}")
    run_step("configuring examples/${folder}" ${CMAKE_COMMAND} -S "${SOURCE}/examples/${folder}"
             -B "${build}" "-DCMAKE_PREFIX_PATH=${root}/usr")
    file(STRINGS "${build}/CMakeCache.txt" found REGEX "^ZebStorage_DIR:")
    if(NOT found MATCHES "=${libdir}/cmake/ZebStorage$")
      message(SEND_ERROR "find_package found another ZebStorage: ${found}")
    endif()
    run_step("building examples/${folder}" ${CMAKE_COMMAND} --build "${build}")
    run_host("examples/${folder}" "${build}/${name}" "${${output}}")
  endforeach()
  return()
endif()

# The package's files name the real prefix, /usr; the sysroot puts the
# unpacked root in front of its paths.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${root}")
set(ENV{PKG_CONFIG_LIBDIR} "${libdir}/pkgconfig")
# <pc name>|<the one library it links>
set(pcs "zeb-storage|zeb_storage" "zebi|zebi" "vam_qor|vam_qor")
if(with_c)
  list(APPEND pcs "zeb-storage-c|zeb_storage_c" "zeb-dir-file-manager|zeb_dir_file_manager")
endif()
foreach(pc_library IN LISTS pcs)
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

# pkg_config_flags(<var> <pc...>)
function(pkg_config_flags var)
  run_step("pkg-config --cflags --libs ${ARGN}" pkg-config --cflags --libs ${ARGN})
  string(STRIP "${STEP_OUT}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${var} "${flags}" PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY "${example}")
# The example host calls the storage, the bitmap-interface and the
# diagnostics library, over the directory file manager where there is one.
set(example_pcs zeb-storage zebi vam_qor)
if(with_c)
  list(APPEND example_pcs zeb-dir-file-manager)
endif()
pkg_config_flags(flags ${example_pcs})
run_step("building the example host with pkg-config's flags"
         c++ -std=c++17 "${SOURCE}/examples/host/main.cc" -o "${example}/zeb_example_host" ${flags})
run_host("the example host" "${example}/zeb_example_host" "${EXAMPLE_HOST_OUTPUT}")
if(with_c)
  pkg_config_flags(flags zeb-storage-c)
  run_step("building examples/c_host with pkg-config's flags"
           cc -std=c99 "${SOURCE}/examples/c_host/main.c" -o "${example}/zeb_c_example_host" ${flags})
  run_host("examples/c_host" "${example}/zeb_c_example_host" "${ROAD_HOST_OUTPUT}")
endif()
