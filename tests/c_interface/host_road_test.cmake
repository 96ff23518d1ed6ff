# Installs the build into a fresh prefix, builds one of the example hosts of
# the C interface against the installed package (with the compiler, flags
# and toolchain given), runs the whole road of a bitmap with it in an empty
# folder, and fails unless it prints exactly what every road host prints
# when each step worked.
#
#   -DBUILD_DIR= -DWORK= -DHOST_SOURCE= -DGENERATOR= -DLIBDIR=
#   [-DTOOLCHAIN=] [-DEMULATOR=] [-DCOMPILER=] [-DFLAGS=] [-DLINKER_FLAGS=]
#   [-DLINKER=<the linker, with COMPILER>]
#   [-DLANGUAGE=C|CXX] [-DFORBIDDEN_NEEDED=<library the program must not need>]
include(${CMAKE_CURRENT_LIST_DIR}/../package/package_lib.cmake)

set(expected
  "bitmap 17 in zeb_5_640_480_17_600_300_4.gray: wrote 307200 bytes, read back 307200, the same; recovered, described and removed; then \"Bitmap not found [bitmap=17]\" from kest::tarnix::zeb::BitmapStorageWin32::findId\n")

set(prefix "${WORK}/prefix")
set(host "${WORK}/host")
set(store "${WORK}/store")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}" "${store}")

run_step("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

set(configure ${CMAKE_COMMAND} -S "${HOST_SOURCE}" -B "${host}" -G "${GENERATOR}"
    "-DZebStorage_DIR=${prefix}/${LIBDIR}/cmake/ZebStorage"
    "-DCMAKE_${LANGUAGE}_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(COMPILER)
  list(APPEND configure "-DCMAKE_${LANGUAGE}_COMPILER=${COMPILER}")
  # The build's own linker: CMake would look for clang's (lld) first, which
  # is no package the build needs.
  if(LINKER)
    list(APPEND configure "-DCMAKE_LINKER=${LINKER}")
  endif()
endif()
if(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
run_step("configuring the host" ${configure})
run_step("building the host" ${CMAKE_COMMAND} --build "${host}")

file(GLOB program "${host}/zeb_*_example_host" "${host}/zeb_*_example_host.exe")
if(NOT program)
  message(FATAL_ERROR "the host was not built in ${host}")
endif()
if(FORBIDDEN_NEEDED)
  # The program must be built as asked: with its own C++ library only.
  run_step("readelf" readelf -d "${program}")
  string(FIND "${STEP_OUT}" "[${FORBIDDEN_NEEDED}" forbidden)
  if(NOT forbidden EQUAL -1)
    message(SEND_ERROR "the host needs ${FORBIDDEN_NEEDED}:\n${STEP_OUT}")
  endif()
endif()
expect_output("the host" "${expected}" "${WORK}" ${EMULATOR} "${program}" "${store}")
file(GLOB left "${store}/*")
if(left)
  message(SEND_ERROR "the road left files behind: ${left}")
endif()
