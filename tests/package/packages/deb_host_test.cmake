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

# The hosts link as the host guide says, with nothing of the environment:
# the programs run with the root's libraries.
unset(ENV{LD_LIBRARY_PATH})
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
  expect_output("${what}" "${expected}" "${run}"
                ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} "${program}" store)
endfunction()

if(MODE STREQUAL "components")
  # A host needs only the packages of the components it names: the
  # example host builds without the diagnostics library's development
  # package, and a component whose package is not installed fails the find.
  set(without "${WORK}/without-vam-qor-dev")
  set(some ${debs})
  list(FILTER some EXCLUDE REGEX "/libvam-qor-dev_[^/]*\\.deb$")
  unpack_debs("${without}" ${some})
  set(libdir "${without}/usr/lib/${MULTIARCH}")
  set(build "${WORK}/host-without-vam-qor-dev")
  run_step("configuring examples/host without libvam-qor-dev" ${CMAKE_COMMAND}
           -S "${SOURCE}/examples/host" -B "${build}" "-DCMAKE_PREFIX_PATH=${without}/usr")
  run_step("building examples/host without libvam-qor-dev" ${CMAKE_COMMAND} --build "${build}")
  run_host("examples/host without libvam-qor-dev" "${build}/zeb_example_host" "${EXAMPLE_HOST_OUTPUT}")
  # <prefix>|<components, "," between them>|<what configuring must print
  # when it fails; empty: it succeeds>
  set(finds
    "${root}/usr|storage,zebi,vam_qor,iface,dir_file_manager|"
    "${without}/usr|storage,dir_file_manager|"
    "${without}/usr|storage,vam_qor|ZebStorage_FOUND to FALSE")
  set(index 0)
  foreach(find IN LISTS finds)
    string(REPLACE "|" ";" find "${find};")
    list(GET find 0 prefix)
    list(GET find 1 components)
    list(GET find 2 failure)
    string(REPLACE "," " " components "${components}")
    math(EXPR index "${index} + 1")
    set(project "${WORK}/find-${index}")
    file(WRITE "${project}/CMakeLists.txt"
      # A language, for the multiarch folder find_package looks in.
      "cmake_minimum_required(VERSION 3.21)\nproject(Find C)\n"
      "find_package(ZebStorage 0.4 CONFIG REQUIRED COMPONENTS ${components})\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${project}" -B "${project}/build"
                    "-DCMAKE_PREFIX_PATH=${prefix}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT failure AND NOT rc EQUAL 0)
      message(SEND_ERROR "find_package(ZebStorage COMPONENTS ${components}) failed:\n${err}")
    elseif(failure AND (rc EQUAL 0 OR NOT err MATCHES "${failure}"))
      message(SEND_ERROR "find_package(ZebStorage COMPONENTS ${components}) without its package gave (${rc}):\n${err}")
    endif()
  endforeach()
  return()
endif()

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
# The linker finds the libraries that the named ones need only in its
# default folders: the host guide names the root's folder with -rpath-link.
set(rpath_link "-Wl,-rpath-link,${libdir}")
run_step("building the example host with pkg-config's flags"
         c++ -std=c++17 -DZEB_EXAMPLE_COUNTS_REPORTS=1 "${SOURCE}/examples/host/main.cc"
         -o "${example}/zeb_example_host" ${flags} ${rpath_link})
run_host("the example host" "${example}/zeb_example_host" "${EXAMPLE_HOST_OUTPUT}")
if(with_c)
  pkg_config_flags(flags zeb-storage-c)
  run_step("building examples/c_host with pkg-config's flags"
           cc -std=c99 "${SOURCE}/examples/c_host/main.c" -o "${example}/zeb_c_example_host" ${flags}
           ${rpath_link})
  run_host("examples/c_host" "${example}/zeb_c_example_host" "${ROAD_HOST_OUTPUT}")
endif()
