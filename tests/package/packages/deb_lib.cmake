# What the Debian package tests share: the packages a .changes file lists,
# and a root with them unpacked.
include(${SOURCE}/tests/package/package_lib.cmake)

# changes_debs(<var> <.changes> [DEBUG]): the .deb files CHANGES lists, in
# its folder; the debug symbols packages (-dbgsym) only with DEBUG.
function(changes_debs var changes)
  file(STRINGS "${changes}" lines REGEX "^ [0-9a-f]+ [0-9]+ [^ ]+ [^ ]+ [^ ]+\\.deb$")
  get_filename_component(dir "${changes}" DIRECTORY)
  set(debs "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".* " "" deb "${line}")
    if(deb MATCHES "-dbgsym_" AND NOT "DEBUG" IN_LIST ARGN)
      continue()
    endif()
    list(APPEND debs "${dir}/${deb}")
  endforeach()
  if(NOT debs)
    message(FATAL_ERROR "${changes} lists no .deb")
  endif()
  set(${var} "${debs}" PARENT_SCOPE)
endfunction()

# deb_package(<var> <.deb>): the package's name.
function(deb_package var deb)
  run_step("dpkg-deb -f" dpkg-deb -f "${deb}" Package)
  string(STRIP "${STEP_OUT}" name)
  set(${var} "${name}" PARENT_SCOPE)
endfunction()

# unpack_debs(<root> <.deb...>): every package unpacked into one root.
function(unpack_debs root)
  file(MAKE_DIRECTORY "${root}")
  foreach(deb IN LISTS ARGN)
    run_step("dpkg-deb -x ${deb}" dpkg-deb -x "${deb}" "${root}")
  endforeach()
endfunction()

run_step("dpkg-architecture" dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${STEP_OUT}" MULTIARCH)
run_step("dpkg-architecture" dpkg-architecture -qDEB_HOST_ARCH)
string(STRIP "${STEP_OUT}" DEB_ARCH)
