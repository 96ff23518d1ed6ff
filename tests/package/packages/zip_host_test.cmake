# Unpacks the Windows zip, checks its layout, builds the example host
# against it with mingw-w64, and runs the host and the packaged tool under
# Wine in a fresh prefix that sees the zip's bin/ and nothing of the build.
include(${SOURCE}/tests/package/package_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/root")
run_step("unzip" unzip -q "${ZIP}" -d "${WORK}/root")
file(GLOB top LIST_DIRECTORIES true "${WORK}/root/*")
list(LENGTH top count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the zip holds ${count} folders at its top, not one: ${top}")
endif()

set(doc share/doc/zeb-storage)
expect_files("${top}"
  bin/zeb.exe bin/zeb_storage.dll bin/zebi.dll bin/vam_qor.dll
  bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll
  lib/libzeb_storage.dll.a lib/libzebi.dll.a lib/libvam_qor.dll.a
  lib/cmake/ZebStorage/ZebStorageConfig.cmake
  lib/cmake/ZebStorage/ZebStorageConfigVersion.cmake
  lib/cmake/ZebStorage/ZebStorageTargets.cmake
  lib/cmake/ZebStorage/ZebStorageZebiTargets.cmake
  lib/cmake/ZebStorage/ZebStorageVamQorTargets.cmake
  lib/cmake/ZebStorage/toolchain-mingw64.cmake
  lib/pkgconfig/zeb-storage.pc lib/pkgconfig/zebi.pc lib/pkgconfig/vam_qor.pc
  include/kest/tarnix/zeb/ibitmap_storage.h
  include/kest/tarnix/zeb/zeb_storage_version.h
  include/kest/iface/filemanageri/ifilemanager.h
  include/vam_qor.h
  ${doc}/README.md ${doc}/LICENSE ${doc}/CHANGELOG.md ${doc}/docs/host-guide.md
  # zeb.exe has libpng, libtiff, libdeflate and zlib linked in: their licences
  ${doc}/third_party/libpng-copyright.txt ${doc}/third_party/libtiff-copyright.txt
  ${doc}/third_party/libdeflate-copyright.txt ${doc}/third_party/zlib-copyright.txt)

set(example "${WORK}/example")
run_step("configuring the example host" ${CMAKE_COMMAND} -S "${SOURCE}/examples/host"
         -B "${example}" "-DCMAKE_TOOLCHAIN_FILE=${top}/lib/cmake/ZebStorage/toolchain-mingw64.cmake"
         "-DZebStorage_DIR=${top}/lib/cmake/ZebStorage")
run_step("building the example host" ${CMAKE_COMMAND} --build "${example}")

# A Wine runner of this test's own: its own prefix, and no folder but the
# program's own where DLLs are looked for (the example host's build
# folder, the zip's bin/ for zeb.exe).
set(ZEB_WINEPREFIX "${WORK}/wineprefix")
set(ZEB_WINE64 "${WINE64}")
set(ZEB_WINESERVER "${WINESERVER}")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${example}")
configure_file(${SOURCE}/cmake/wine-run.in "${WORK}/wine-run" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

file(MAKE_DIRECTORY "${WORK}/run")
expect_output("the example host under Wine" "${EXAMPLE_HOST_OUTPUT}" "${WORK}/run"
              "${WORK}/wine-run" "${example}/zeb_example_host.exe" store)
# Debian builds neither libpng nor libtiff for Windows.
expect_output("the packaged zeb.exe --version" "zeb ${VERSION}\npicture formats: PGM/PPM, PNG, TIFF\n" "${WORK}/run"
              "${WORK}/wine-run" "${top}/bin/zeb.exe" --version)
