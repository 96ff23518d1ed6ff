# Installs the build into a fresh prefix, checks what is there, builds the
# example host against the installed package with the build's compiler,
# flags and toolchain, and runs it; then runs the installed tool.

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(STEP_OUT "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK}/prefix")
set(example "${WORK}/example")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

run_step("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

set(expected
  include/kest/tarnix/zeb/ibitmap_storage.h
  include/kest/tarnix/zeb/ibitmap_stream.h
  include/kest/iface/filemanageri/ifilemanager.h
  include/kest/iface/zebi/bitmap_info.h
  include/vam_qor.h
  lib/cmake/ZebStorage/ZebStorageConfig.cmake
  lib/cmake/ZebStorage/ZebStorageConfigVersion.cmake
  lib/cmake/ZebStorage/ZebStorageTargets.cmake)
if(WINDOWS)
  set(exe ".exe")
  list(APPEND expected bin/zeb.exe bin/zeb_storage.dll bin/zebi.dll bin/vam_qor.dll
       bin/libstdc++-6.dll lib/libzeb_storage.dll.a lib/libzebi.dll.a lib/libvam_qor.dll.a)
else()
  set(exe "")
  list(APPEND expected bin/zeb lib/libzeb_storage.so lib/libzebi.so lib/libvam_qor.so
       share/man/man1/zeb.1)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${prefix}/${file}")
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${prefix}/lib/cmake/ZebStorage/ZebStorageTargets.cmake" targets)
foreach(target Zeb::storage Zeb::zebi Zeb::vam_qor)
  if(NOT targets MATCHES "add_library\\(${target} SHARED IMPORTED\\)")
    message(SEND_ERROR "the package has no imported target ${target}")
  endif()
endforeach()
if(NOT WINDOWS)
  # Installed binaries find their libraries relative to themselves only.
  foreach(file bin/zeb lib/libzeb_storage.so)
    run_step("readelf" readelf -d "${prefix}/${file}")
    if(NOT STEP_OUT MATCHES "R(UN)?PATH[^\n]*\\[\\$ORIGIN/\\.\\./lib\\]")
      message(SEND_ERROR "${file} does not look in $ORIGIN/../lib:\n${STEP_OUT}")
    endif()
  endforeach()
endif()

set(configure ${CMAKE_COMMAND} -S "${EXAMPLE_SOURCE}" -B "${example}" -G "${GENERATOR}"
    "-DZebStorage_DIR=${prefix}/lib/cmake/ZebStorage"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(BUILD_TYPE)
  list(APPEND configure "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}")
endif()
if(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
run_step("configuring the example host" ${configure})
run_step("building the example host" ${CMAKE_COMMAND} --build "${example}")
if(WINDOWS AND NOT EXISTS "${example}/zeb_storage.dll")
  message(SEND_ERROR "the installed DLLs were not copied next to the example host")
endif()

execute_process(COMMAND ${EMULATOR} "${example}/zeb_example_host${exe}" store
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL
   "bitmap 7 in zeb_5_4_2_7_300_300_0.gray: wrote 8 bytes, read back 8, the same; removed\n")
  message(SEND_ERROR "the example host failed (${rc}):\n${out}\n${err}")
endif()

execute_process(COMMAND ${EMULATOR} "${prefix}/bin/zeb${exe}" name 17 gray 640x480
                        --res 600x300 --sensitive
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT rc EQUAL 0 OR NOT out STREQUAL "zeb_5_640_480_17_600_300_4.gray\n")
  message(SEND_ERROR "the installed tool failed (${rc}):\n${out}\n${err}")
endif()
