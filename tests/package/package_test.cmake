# Installs the build into a fresh prefix, checks what is there, builds the
# example host against the installed package with the build's compiler,
# flags and toolchain, and runs it; then runs the installed tool.

include(${CMAKE_CURRENT_LIST_DIR}/package_lib.cmake)

set(prefix "${WORK}/prefix")
set(example "${WORK}/example")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

run_step("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

set(lib "${LIBDIR}")
set(expected
  include/kest/tarnix/zeb/ibitmap_storage.h
  include/kest/tarnix/zeb/ibitmap_stream.h
  include/kest/tarnix/zeb/zeb_storage_version.h
  include/kest/iface/filemanageri/ifilemanager.h
  include/kest/iface/zebi/bitmap_info.h
  include/vam_qor.h
  ${lib}/cmake/ZebStorage/ZebStorageConfig.cmake
  ${lib}/cmake/ZebStorage/ZebStorageConfigVersion.cmake
  ${lib}/cmake/ZebStorage/ZebStorageTargets.cmake
  ${lib}/cmake/ZebStorage/ZebStorageZebiTargets.cmake
  ${lib}/cmake/ZebStorage/ZebStorageVamQorTargets.cmake
  ${lib}/pkgconfig/zeb-storage.pc
  ${lib}/pkgconfig/zebi.pc
  ${lib}/pkgconfig/vam_qor.pc
  share/doc/zeb-storage/README.md
  share/doc/zeb-storage/LICENSE
  share/doc/zeb-storage/CHANGELOG.md
  share/doc/zeb-storage/docs/host-guide.md)
if(WINDOWS)
  set(exe ".exe")
  list(APPEND expected bin/zeb.exe bin/zeb_storage.dll bin/zebi.dll bin/vam_qor.dll
       bin/libstdc++-6.dll ${lib}/libzeb_storage.dll.a ${lib}/libzebi.dll.a ${lib}/libvam_qor.dll.a)
else()
  set(exe "")
  list(APPEND expected bin/zeb share/man/man1/zeb.1.gz)
  foreach(library zeb_storage zebi vam_qor)
    list(APPEND expected ${lib}/lib${library}.so ${lib}/lib${library}.so.${SOVERSION}
         ${lib}/lib${library}.so.${VERSION})
  endforeach()
endif()
expect_files("${prefix}" ${expected})
# Each library's targets are in a file of its own.
set(targets "")
foreach(part "" Zebi VamQor)
  file(READ "${prefix}/${lib}/cmake/ZebStorage/ZebStorage${part}Targets.cmake" part_targets)
  string(APPEND targets "${part_targets}")
endforeach()
foreach(target Zeb::storage Zeb::zebi Zeb::vam_qor)
  if(NOT targets MATCHES "add_library\\(${target} SHARED IMPORTED\\)")
    message(SEND_ERROR "the package has no imported target ${target}")
  endif()
endforeach()
if(NOT WINDOWS)
  # Installed binaries find their libraries relative to themselves only.
  foreach(file_and_path "bin/zeb|\\$ORIGIN/\\.\\./${lib}" "${lib}/libzeb_storage.so|\\$ORIGIN")
    string(REPLACE "|" ";" file_and_path "${file_and_path}")
    list(GET file_and_path 0 file)
    list(GET file_and_path 1 path)
    run_step("readelf" readelf -d "${prefix}/${file}")
    if(NOT STEP_OUT MATCHES "R(UN)?PATH[^\n]*\\[${path}\\]")
      message(SEND_ERROR "${file} does not look in ${path}:\n${STEP_OUT}")
    endif()
  endforeach()
  # The soname numbers the binary interface.
  foreach(library zeb_storage zebi vam_qor)
    run_step("readelf" readelf -d "${prefix}/${lib}/lib${library}.so")
    if(NOT STEP_OUT MATCHES "\\(SONAME\\)[^\n]*\\[lib${library}\\.so\\.${SOVERSION}\\]")
      message(SEND_ERROR "lib${library}.so has not the soname lib${library}.so.${SOVERSION}:\n${STEP_OUT}")
    endif()
  endforeach()
endif()

set(configure ${CMAKE_COMMAND} -S "${EXAMPLE_SOURCE}" -B "${example}" -G "${GENERATOR}"
    "-DZebStorage_DIR=${prefix}/${lib}/cmake/ZebStorage"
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

expect_output("the example host" "${EXAMPLE_HOST_OUTPUT}" "${WORK}"
              ${EMULATOR} "${example}/zeb_example_host${exe}" store)
expect_output("the installed tool" "zeb_5_640_480_17_600_300_4.gray\n" "${WORK}"
              ${EMULATOR} "${prefix}/bin/zeb${exe}" name 17 gray 640x480 --res 600x300 --sensitive)
