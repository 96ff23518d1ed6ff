# A host's own bitmap-interface and diagnostics libraries take the
# stand-ins' place without a file conflict, as the host guide tells: the
# host's package ships the same files under the same names and declares
# Provides, Conflicts and Replaces of the stand-in's runtime and
# development packages. Shown in a scratch dpkg root: every package is
# installed, then the host's packages; dpkg removes the stand-ins, the
# storage and the tool stay installed on the host's libraries, and the
# example host builds with CMake against them. The same host package
# without those fields is refused for its file conflict, so the check would
# see one.
include(${CMAKE_CURRENT_LIST_DIR}/deb_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/root")
set(lib usr/lib/${MULTIARCH})
changes_debs(debs "${CHANGES}")
# Not the Python package: it has nothing of the stand-ins, and its
# maintainer scripts (py3compile, py3clean) work on the running system's
# python3, not on a dpkg root's.
list(FILTER debs EXCLUDE REGEX "/python3-zeb-storage_[^/]*\\.deb$")

# The scratch root's dpkg database knows the system packages the packages
# depend on as installed, as they are on this machine.
set(ours "")
set(needed "")
foreach(deb IN LISTS debs)
  deb_package(name "${deb}")
  list(APPEND ours ${name})
  run_step("dpkg-deb -f" dpkg-deb -f "${deb}" Depends)
  string(REGEX MATCHALL "(^|[,|] *)[a-z0-9][a-z0-9.+-]*" names "${STEP_OUT}")
  foreach(dependency IN LISTS names)
    string(REGEX MATCH "[a-z0-9][a-z0-9.+-]*" dependency "${dependency}")
    list(APPEND needed ${dependency})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES needed)
list(REMOVE_ITEM needed ${ours})
run_step("dpkg-query -s" dpkg-query -s ${needed})
file(MAKE_DIRECTORY "${root}/var/lib/dpkg/info" "${root}/var/lib/dpkg/updates")
file(WRITE "${root}/var/lib/dpkg/status" "${STEP_OUT}")
file(TOUCH "${root}/var/lib/dpkg/available")
# Their files are not in the scratch root, and the database says so.
run_step("dpkg-query -W" dpkg-query -W -f=\${binary:Package}\n ${needed})
string(REGEX MATCHALL "[^\n]+" installed "${STEP_OUT}")
foreach(package IN LISTS installed)
  file(TOUCH "${root}/var/lib/dpkg/info/${package}.list" "${root}/var/lib/dpkg/info/${package}.md5sums")
endforeach()
set(dpkg dpkg --root=${root} --force-script-chrootless)
run_step("installing every package" ${dpkg} --install ${debs})

# host_package(<name> <stand-in> <fields>): a host's own package of the
# stand-in <stand-in> (its runtime package, with the -dev one), holding the
# same files (here the stand-in's own, as the host's build would give them).
function(host_package name standin fields)
  set(tree "${WORK}/${name}")
  file(REMOVE_RECURSE "${tree}")
  string(REGEX REPLACE "[0-9]+$" "-dev" dev "${standin}")
  unpack_debs("${tree}" "${deb_${standin}}" "${deb_${dev}}")
  file(REMOVE_RECURSE "${tree}/usr/share/doc" "${tree}/${lib}/cmake")
  file(MAKE_DIRECTORY "${tree}/DEBIAN")
  file(WRITE "${tree}/DEBIAN/control"
"Package: ${name}
Version: 1.0-1
Architecture: ${DEB_ARCH}
Multi-Arch: same
Maintainer: A host's developers <host@example.org>
${fields}Description: a host's own library in the place of ${standin}
")
  run_step("dpkg-deb --build ${name}" dpkg-deb --root-owner-group --build "${tree}" "${WORK}/${name}.deb")
endfunction()
foreach(deb IN LISTS debs)
  deb_package(name "${deb}")
  set(deb_${name} "${deb}")
endforeach()

# Refused without the fields: dpkg sees the conflict.
host_package(host-zebi-plain libzebi0 "")
execute_process(COMMAND ${dpkg} --install "${WORK}/host-zebi-plain.deb"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0 OR NOT out MATCHES "trying to overwrite '[^']+', which is also in package libzebi(0|-dev)")
  message(SEND_ERROR "a host package of the same files was not refused (${rc}):\n${out}")
endif()

# As the host guide tells.
foreach(standin libzebi0 libvam-qor0)
  string(REGEX REPLACE "[0-9]+$" "-dev" dev "${standin}")
  string(REGEX REPLACE "^lib(.*)[0-9]+$" "host-\\1" name "${standin}")
  host_package(${name} ${standin}
"Provides: ${standin} (= ${VERSION}), ${dev} (= ${VERSION})
Conflicts: ${standin}, ${dev}
Replaces: ${standin}, ${dev}
")
  # As apt runs dpkg: the stand-in's -dev package, which depends on the
  # runtime one, is let go with it.
  run_step("installing ${name}" ${dpkg} --auto-deconfigure --install "${WORK}/${name}.deb")
endforeach()
foreach(name_status "libzebi0|" "libvam-qor0|" "libzebi-dev|" "libvam-qor-dev|"
                    "host-zebi|ii" "host-vam-qor|ii" "libzeb-storage0|ii"
                    "libzeb-storage-dev|ii" "zeb-storage-tools|ii")
  string(REPLACE "|" ";" name_status "${name_status}")
  list(GET name_status 0 name)
  list(GET name_status 1 expected)
  execute_process(COMMAND dpkg-query --root=${root} -W -f=\${db:Status-Abbrev} ${name}
                  OUTPUT_VARIABLE status ERROR_QUIET)
  string(STRIP "${status}" status)
  if(NOT status STREQUAL expected AND NOT (expected STREQUAL "" AND status MATCHES "^[ru]n"))
    message(SEND_ERROR "${name} is '${status}' in the scratch root, not '${expected}'")
  endif()
endforeach()
foreach(file libzebi.so.${SOVERSION} libvam_qor.so.${SOVERSION})
  execute_process(COMMAND ${dpkg} -S /${lib}/${file} OUTPUT_VARIABLE owner)
  if(NOT owner MATCHES "^host-")
    message(SEND_ERROR "/${lib}/${file} belongs to: ${owner}")
  endif()
endforeach()
execute_process(COMMAND ${dpkg} --audit OUTPUT_VARIABLE audit ERROR_VARIABLE audit)
if(NOT audit STREQUAL "")
  message(SEND_ERROR "dpkg --audit in the scratch root:\n${audit}")
endif()

# The storage's CMake package takes the host's libraries, which bring no
# targets of their own, in the stand-ins' place.
set(example "${WORK}/example")
run_step("configuring the example host" ${CMAKE_COMMAND} -S "${SOURCE}/examples/host"
         -B "${example}" "-DCMAKE_PREFIX_PATH=${root}/usr")
file(STRINGS "${example}/CMakeCache.txt" found REGEX "^ZebStorage_zebi_LIBRARY:")
if(NOT found MATCHES "=${root}/${lib}/libzebi\\.so$")
  message(SEND_ERROR "the example host found another zebi: ${found}")
endif()
run_step("building the example host" ${CMAKE_COMMAND} --build "${example}")
set(ENV{LD_LIBRARY_PATH} "${root}/${lib}")
file(MAKE_DIRECTORY "${WORK}/run")
expect_output("the example host" "${EXAMPLE_HOST_OUTPUT}" "${WORK}/run"
              "${example}/zeb_example_host" store)
