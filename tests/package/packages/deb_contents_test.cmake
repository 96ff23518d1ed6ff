# The Debian packages split the Linux build as a distribution does: a
# runtime package named after each library's soname, its development
# package, the tool with its man page, the documentation; each with its
# Multi-Arch, its copyright and changelogs (the upstream one as
# changelog.gz), no file in two packages, the libraries' cache renewed by
# dpkg's ldconfig trigger alone, a symbols file for each runtime package,
# and no binary with a run path.
include(${CMAKE_CURRENT_LIST_DIR}/deb_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(lib usr/lib/${MULTIARCH})
set(cmake ${lib}/cmake/ZebStorage)
if(NOT DEB_VERSION)
  message(FATAL_ERROR "DEB_VERSION must be given")
endif()
# The packages' version as a pattern: a snapshot's has a "+".
string(REPLACE "+" "\\+" version_pattern "${DEB_VERSION}")

# <package>|<Architecture>|<Multi-Arch>|<files, "," between them>
set(packages
  "libzeb-storage0|${DEB_ARCH}|same|${lib}/libzeb_storage.so.${SOVERSION},${lib}/libzeb_storage.so.${VERSION}"
  "libzeb-storage-dev|${DEB_ARCH}|same|usr/include/kest/tarnix/zeb/ibitmap_storage.h,usr/include/kest/tarnix/zeb/ibitmap_stream.h,usr/include/kest/tarnix/zeb/zeb_storage_version.h,usr/include/kest/iface/filemanageri/ifilemanager.h,usr/include/kest/iface/ireference.h,${lib}/libzeb_storage.so,${lib}/pkgconfig/zeb-storage.pc,${cmake}/ZebStorageConfig.cmake,${cmake}/ZebStorageConfigVersion.cmake,${cmake}/ZebStorageTargets.cmake"
  "libzebi0|${DEB_ARCH}|same|${lib}/libzebi.so.${SOVERSION},${lib}/libzebi.so.${VERSION}"
  "libzebi-dev|${DEB_ARCH}|same|usr/include/kest/iface/zebi/bitmap_info.h,usr/include/kest/iface/zebi/zebi_export.h,${lib}/libzebi.so,${lib}/pkgconfig/zebi.pc,${cmake}/ZebStorageZebiTargets.cmake"
  "libvam-qor0|${DEB_ARCH}|same|${lib}/libvam_qor.so.${SOVERSION},${lib}/libvam_qor.so.${VERSION}"
  "libvam-qor-dev|${DEB_ARCH}|same|usr/include/vam_qor.h,${lib}/libvam_qor.so,${lib}/pkgconfig/vam_qor.pc,${cmake}/ZebStorageVamQorTargets.cmake"
  "zeb-storage-tools|${DEB_ARCH}|foreign|usr/bin/zeb,usr/share/man/man1/zeb.1.gz,usr/share/bash-completion/completions/zeb"
  "zeb-storage-doc|all|foreign|usr/share/doc/zeb-storage/README.md,usr/share/doc/zeb-storage/docs/host-guide.md,usr/share/doc/zeb-storage/docs/reports.md")
if(EXISTS "${SOURCE}/tarnix/zeb/storage_c/CMakeLists.txt")
  list(APPEND packages
    "libzeb-storage-c1|${DEB_ARCH}|same|${lib}/libzeb_storage_c.so.${C_SOVERSION},${lib}/libzeb_storage_c.so.${VERSION}"
    "libzeb-storage-c-dev|${DEB_ARCH}|same|usr/include/kest/tarnix/zeb/zeb_storage_c.h,usr/include/kest/tarnix/zeb/zeb_storage_portable.h,${lib}/libzeb_storage_c.so,${lib}/pkgconfig/zeb-storage-c.pc,${cmake}/ZebStorageStorageCTargets.cmake"
    "libzeb-dir-file-manager-dev|${DEB_ARCH}|same|usr/include/zeb_host/directory_file_manager.h,${lib}/libzeb_dir_file_manager.a,${lib}/pkgconfig/zeb-dir-file-manager.pc,${cmake}/ZebStorageDirFileManagerTargets.cmake")
endif()

changes_debs(debs "${CHANGES}")
set(by_name "")
foreach(deb IN LISTS debs)
  deb_package(name "${deb}")
  set(deb_of_${name} "${deb}")
  list(APPEND by_name ${name})
endforeach()

# The Python package, where the source has one.
if("python3-zeb-storage" IN_LIST by_name)
  list(APPEND packages
    "python3-zeb-storage|all||usr/lib/python3/dist-packages/zeb_storage/__init__.py,usr/lib/python3/dist-packages/zeb_storage/_installed.py")
endif()

foreach(row IN LISTS packages)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 arch)
  list(GET row 2 multiarch)
  list(GET row 3 files)
  string(REPLACE "," ";" files "${files}")
  if(NOT name IN_LIST by_name)
    message(SEND_ERROR "no package ${name} among: ${by_name}")
    continue()
  endif()
  list(REMOVE_ITEM by_name ${name})
  set(deb "${deb_of_${name}}")
  run_step("dpkg-deb -f" dpkg-deb -f "${deb}" Version Architecture Multi-Arch)
  foreach(field "Version: ${version_pattern}\n" "Architecture: ${arch}\n" "Multi-Arch: ${multiarch}\n")
    if(field STREQUAL "Multi-Arch: \n")
      # Installed for one architecture at a time: no Multi-Arch field.
      if(STEP_OUT MATCHES "(^|\n)Multi-Arch:")
        message(SEND_ERROR "${name} has a Multi-Arch field:\n${STEP_OUT}")
      endif()
    elseif(NOT STEP_OUT MATCHES "(^|\n)${field}")
      message(SEND_ERROR "${name}'s control has no '${field}':\n${STEP_OUT}")
    endif()
  endforeach()

  set(root "${WORK}/${name}")
  unpack_debs("${root}" "${deb}")
  set(doc usr/share/doc/${name})
  expect_files("${root}" ${files} ${doc}/copyright ${doc}/changelog.gz ${doc}/changelog.Debian.gz)
  # The upstream changelog, the project's own.
  execute_process(COMMAND gzip -dc "${root}/${doc}/changelog.gz" OUTPUT_VARIABLE upstream)
  if(NOT upstream MATCHES "\n## \\[${VERSION}\\] - [0-9-]+\n")
    message(SEND_ERROR "${name}'s changelog.gz is not the upstream changelog of ${VERSION}")
  endif()

  # No file of one package in another.
  file(GLOB_RECURSE held LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  foreach(file IN LISTS held)
    if(file MATCHES "^usr/share/doc/${name}/")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${file}" key)
    if(DEFINED owner_${key})
      message(SEND_ERROR "${file} is in ${owner_${key}} and in ${name}")
    endif()
    set(owner_${key} ${name})
  endforeach()

  # The maintainer scripts: none calls ldconfig; a runtime package
  # activates dpkg's ldconfig trigger and carries a symbols file.
  set(control "${WORK}/${name}.control")
  run_step("dpkg-deb -e" dpkg-deb -e "${deb}" "${control}")
  foreach(script preinst postinst prerm postrm)
    if(EXISTS "${control}/${script}")
      file(READ "${control}/${script}" text)
      if(text MATCHES "ldconfig")
        message(SEND_ERROR "${name}'s ${script} calls ldconfig")
      endif()
    endif()
  endforeach()
  file(GLOB sonames "${root}/${lib}/lib*.so.[0-9]")
  if(sonames)
    if(NOT EXISTS "${control}/triggers" OR NOT EXISTS "${control}/symbols")
      message(SEND_ERROR "${name} has no triggers or no symbols control file")
    else()
      file(READ "${control}/triggers" triggers)
      if(NOT triggers MATCHES "(^|\n)activate-noawait ldconfig\n")
        message(SEND_ERROR "${name} does not activate the ldconfig trigger:\n${triggers}")
      endif()
    endif()
    # A runtime package is named after its soname: libzeb_storage.so.0
    # gives libzeb-storage0.
    foreach(file IN LISTS sonames)
      get_filename_component(soname "${file}" NAME)
      run_step("readelf" readelf -d "${file}")
      if(NOT STEP_OUT MATCHES "\\(SONAME\\)[^\n]*\\[${soname}\\]")
        message(SEND_ERROR "${soname} has another soname:\n${STEP_OUT}")
      endif()
      string(REGEX REPLACE "\\.so\\.([0-9]+)$" "\\1" expected "${soname}")
      string(REPLACE "_" "-" expected "${expected}")
      if(NOT name STREQUAL expected)
        message(SEND_ERROR "${soname} is in ${name}, not in ${expected}")
      endif()
    endforeach()
  endif()
  # Installed where the dynamic linker looks, nothing needs a run path.
  file(GLOB binaries "${root}/usr/bin/*" "${root}/${lib}/lib*.so.${VERSION}")
  foreach(file IN LISTS binaries)
    run_step("readelf" readelf -d "${file}")
    if(STEP_OUT MATCHES "R(UN)?PATH")
      message(SEND_ERROR "${file} carries a run path:\n${STEP_OUT}")
    endif()
  endforeach()
endforeach()
if(by_name)
  message(SEND_ERROR "packages this test does not know: ${by_name}")
endif()

# The Python package byte-compiles on install and removes what it made on
# removal (dh_python3's py3compile and py3clean), and its files hold no
# architecture's path: it loads its library by name.
if(EXISTS "${WORK}/python3-zeb-storage.control")
  set(control "${WORK}/python3-zeb-storage.control")
  foreach(script IN ITEMS postinst prerm)
    set(text "")
    if(EXISTS "${control}/${script}")
      file(READ "${control}/${script}" text)
    endif()
    string(REPLACE "postinst" "py3compile" command "${script}")
    string(REPLACE "prerm" "py3clean" command "${command}")
    if(NOT text MATCHES "${command} -p python3-zeb-storage")
      message(SEND_ERROR "python3-zeb-storage's ${script} does not run ${command}:\n${text}")
    endif()
  endforeach()
  file(GLOB_RECURSE python_files "${WORK}/python3-zeb-storage/usr/*")
  foreach(file IN LISTS python_files)
    file(STRINGS "${file}" named REGEX "${MULTIARCH}")
    if(named)
      message(SEND_ERROR "${file} names the architecture's folder: ${named}")
    endif()
  endforeach()
  run_step("dpkg-deb -f" dpkg-deb -f "${deb_of_python3-zeb-storage}" Depends)
  if(NOT STEP_OUT MATCHES "(^|, )libzeb-storage-c${C_SOVERSION} \\(>= ")
    message(SEND_ERROR "python3-zeb-storage does not depend on the C interface library: ${STEP_OUT}")
  endif()
endif()

# Each development package needs the others of its own version (not the
# stand-in's libzebi-dev, whose place a host's own package takes at its own
# version).
foreach(dev_depends
    "libzeb-storage-c-dev|libzeb-storage-dev"
    "libzeb-dir-file-manager-dev|libzeb-storage-dev")
  string(REPLACE "|" ";" dev_depends "${dev_depends}")
  list(GET dev_depends 0 name)
  list(GET dev_depends 1 needed)
  if(NOT DEFINED deb_of_${name})
    continue()
  endif()
  run_step("dpkg-deb -f" dpkg-deb -f "${deb_of_${name}}" Depends)
  if(NOT STEP_OUT MATCHES "(^|, )${needed} \\(= ${version_pattern}\\)")
    message(SEND_ERROR "${name} does not depend on ${needed} of its own version: ${STEP_OUT}")
  endif()
endforeach()

set(dev "${WORK}/libzeb-storage-dev")
file(STRINGS "${dev}/usr/include/kest/tarnix/zeb/zeb_storage_version.h" line
     REGEX "define ZEB_STORAGE_VERSION_STRING")
if(NOT line MATCHES "\"${VERSION}\"")
  message(SEND_ERROR "the version header says: ${line}")
endif()

# The packaged tool runs on the packaged libraries, and its man page names
# the README where zeb-storage-doc puts it.
set(all "${WORK}/all")
changes_debs(debs "${CHANGES}")
unpack_debs("${all}" ${debs})
set(ENV{LD_LIBRARY_PATH} "${all}/${lib}")
# The Linux package has every picture format.
expect_output("the packaged zeb --version" "zeb ${VERSION}\npicture formats: PGM/PPM, PNG, TIFF\n"
              "${WORK}" "${all}/usr/bin/zeb" --version)
execute_process(COMMAND gzip -dc "${all}/usr/share/man/man1/zeb.1.gz" OUTPUT_VARIABLE page)
string(FIND "${page}" "/usr/share/doc/zeb-storage/README.md" at)
if(at LESS 0 OR NOT EXISTS "${all}/usr/share/doc/zeb-storage/README.md")
  message(SEND_ERROR "the man page does not name the packaged README")
endif()
