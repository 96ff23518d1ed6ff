# The Debian package holds the Linux build in the Debian layout: libraries
# under their sonames, headers, the tool, the CMake and pkg-config files,
# the documentation with the licence; its dependencies come from
# dpkg-shlibdeps, and no installed binary carries a run path.
include(${SOURCE}/tests/package/package_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(root "${WORK}/root")

run_step("dpkg-deb -f" dpkg-deb -f "${DEB}" Package Version Architecture Depends)
set(control "${STEP_OUT}")
foreach(field "Package: zeb-storage" "Version: ${VERSION}-" "Depends: [^\n]*libc6"
              "Depends: [^\n]*libstdc\\+\\+6")
  if(NOT control MATCHES "(^|\n)${field}")
    message(SEND_ERROR "the package's control has no '${field}':\n${control}")
  endif()
endforeach()

run_step("dpkg-deb -x" dpkg-deb -x "${DEB}" "${root}")
run_step("dpkg-architecture" dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${STEP_OUT}" multiarch)
set(lib usr/lib/${multiarch})
set(doc usr/share/doc/zeb-storage)
set(expected
  usr/bin/zeb
  usr/include/kest/tarnix/zeb/ibitmap_storage.h
  usr/include/kest/tarnix/zeb/ibitmap_stream.h
  usr/include/kest/tarnix/zeb/zeb_storage_version.h
  usr/include/kest/iface/filemanageri/ifilemanager.h
  usr/include/kest/iface/zebi/bitmap_info.h
  usr/include/vam_qor.h
  ${lib}/cmake/ZebStorage/ZebStorageConfig.cmake
  ${lib}/cmake/ZebStorage/ZebStorageConfigVersion.cmake
  ${lib}/cmake/ZebStorage/ZebStorageTargets.cmake
  ${lib}/pkgconfig/zeb-storage.pc
  ${doc}/copyright
  ${doc}/changelog.Debian.gz
  ${doc}/README.md
  ${doc}/LICENSE
  ${doc}/CHANGELOG.md
  ${doc}/docs/host-guide.md
  ${doc}/docs/reports.md)
foreach(library zeb_storage zebi vam_qor)
  list(APPEND expected ${lib}/lib${library}.so ${lib}/lib${library}.so.${SOVERSION}
       ${lib}/lib${library}.so.${VERSION})
endforeach()
expect_files("${root}" ${expected})

foreach(library zeb_storage zebi vam_qor)
  set(file "${root}/${lib}/lib${library}.so.${SOVERSION}")
  file(READ_SYMLINK "${file}" target)
  if(NOT target STREQUAL "lib${library}.so.${VERSION}")
    message(SEND_ERROR "lib${library}.so.${SOVERSION} links to '${target}'")
  endif()
  run_step("readelf" readelf -d "${file}")
  if(NOT STEP_OUT MATCHES "\\(SONAME\\)[^\n]*\\[lib${library}\\.so\\.${SOVERSION}\\]")
    message(SEND_ERROR "lib${library} has not the soname lib${library}.so.${SOVERSION}:\n${STEP_OUT}")
  endif()
endforeach()
# Installed where the dynamic linker looks, nothing needs a run path.
foreach(file usr/bin/zeb ${lib}/libzeb_storage.so.${VERSION})
  run_step("readelf" readelf -d "${root}/${file}")
  if(STEP_OUT MATCHES "R(UN)?PATH")
    message(SEND_ERROR "${file} carries a run path:\n${STEP_OUT}")
  endif()
endforeach()

file(STRINGS "${root}/usr/include/kest/tarnix/zeb/zeb_storage_version.h" line
     REGEX "define ZEB_STORAGE_VERSION_STRING")
if(NOT line MATCHES "\"${VERSION}\"")
  message(SEND_ERROR "the version header says: ${line}")
endif()

# The unpacked tool runs on the unpacked libraries.
set(ENV{LD_LIBRARY_PATH} "${root}/${lib}")
# The Linux package has every picture format.
expect_output("the packaged zeb --version" "zeb ${VERSION}\npicture formats: PGM/PPM, PNG, TIFF\n"
              "${WORK}" "${root}/usr/bin/zeb" --version)
