# Every binary of the Debian packages is hardened with the distribution's
# flags: hardening-check finds fortified calls (or none to fortify),
# read-only relocations and immediate binding, and a program is a PIE; the
# stack protector is checked where the compiler records it, in each
# compile unit's DW_AT_producer in the -dbgsym package, since a library
# with no function that needs the protector shows no trace of it.
# hardening-check's control-flow check is left out: the distribution's
# flags of this release do not ask for -fcf-protection.
include(${CMAKE_CURRENT_LIST_DIR}/deb_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/root")
changes_debs(debs "${CHANGES}" DEBUG)
unpack_debs("${root}" ${debs})

file(GLOB binaries "${root}/usr/bin/*" "${root}/usr/lib/${MULTIARCH}/lib*.so.${VERSION}")
list(LENGTH binaries count)
if(count LESS 4)
  message(FATAL_ERROR "only ${count} binaries in the packages: ${binaries}")
endif()
set(fortified 0)
foreach(binary IN LISTS binaries)
  file(RELATIVE_PATH name "${root}" "${binary}")
  execute_process(COMMAND hardening-check --nocfprotection "${binary}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE report)
  foreach(line "Read-only relocations: yes" "Immediate binding: yes"
               "Fortify Source functions: (yes|unknown, no protectable libc functions used)")
    if(NOT report MATCHES "\n ${line}")
      message(SEND_ERROR "${name}: hardening-check does not report '${line}':\n${report}")
    endif()
  endforeach()
  if(report MATCHES "\n Fortify Source functions: yes")
    math(EXPR fortified "${fortified} + 1")
  endif()
  if(name MATCHES "^usr/bin/" AND NOT report MATCHES "\n Position Independent Executable: yes")
    message(SEND_ERROR "${name} is not a PIE:\n${report}")
  endif()

  # The binary's debug information, found by its build id.
  execute_process(COMMAND readelf -n "${binary}" OUTPUT_VARIABLE notes)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(SEND_ERROR "${name} has no build id:\n${notes}")
    continue()
  endif()
  set(debug "${root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  if(NOT EXISTS "${debug}")
    message(SEND_ERROR "${name}'s debug information is in no -dbgsym package")
    continue()
  endif()
  execute_process(COMMAND readelf --debug-dump=info "${debug}"
                  OUTPUT_FILE "${WORK}/info.txt" RESULT_VARIABLE rc)
  file(STRINGS "${WORK}/info.txt" producers REGEX "DW_AT_producer")
  set(units 0)
  foreach(producer IN LISTS producers)
    if(NOT producer MATCHES "GNU C")
      continue()  # the start files, written in assembler
    endif()
    math(EXPR units "${units} + 1")
    if(NOT producer MATCHES " -fstack-protector-strong( |$)")
      message(SEND_ERROR "${name} has a unit built without -fstack-protector-strong:\n${producer}")
      break()
    endif()
  endforeach()
  if(units EQUAL 0)
    message(SEND_ERROR "${name}'s debug information names no compiler:\n${producers}")
  endif()
endforeach()
# -D_FORTIFY_SOURCE leaves no trace in a binary that calls nothing to
# fortify, but most do.
if(fortified LESS 3)
  message(SEND_ERROR "only ${fortified} binaries call fortified functions")
endif()
