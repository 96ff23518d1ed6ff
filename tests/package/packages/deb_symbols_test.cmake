# The symbols files (debian/<package>.symbols) match the packaged libraries
# as dpkg-gensymbols checks them while the packages are built (debian/rules:
# -c4), and the same check fails on a symbol a library dropped: the symbols
# file with one symbol more than the library exports.
include(${CMAKE_CURRENT_LIST_DIR}/deb_lib.cmake)

file(REMOVE_RECURSE "${WORK}")
changes_debs(debs "${CHANGES}")
set(checked 0)
foreach(deb IN LISTS debs)
  deb_package(name "${deb}")
  set(root "${WORK}/${name}")
  unpack_debs("${root}" "${deb}")
  file(GLOB libraries "${root}/usr/lib/${MULTIARCH}/lib*.so.${VERSION}")
  if(NOT libraries)
    continue()
  endif()
  set(symbols "${SOURCE}/debian/${name}.symbols")
  if(NOT EXISTS "${symbols}")
    message(SEND_ERROR "${name} has no symbols file ${symbols}")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  # The package's own version, as the build gives it.
  run_step("dpkg-deb -f" dpkg-deb -f "${deb}" Version)
  string(STRIP "${STEP_OUT}" package_version)
  set(gensymbols dpkg-gensymbols -v${package_version} -p${name} -P${root} -c4)
  foreach(library IN LISTS libraries)
    list(APPEND gensymbols -e${library})
  endforeach()

  execute_process(COMMAND ${gensymbols} -I${symbols} -O${WORK}/${name}.out
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "the packaged ${name} does not match ${symbols}:\n${out}")
  endif()

  # The first function of the file, renamed: one the library lacks (a
  # version node's own symbol would not do: it stands for its node).
  file(STRINGS "${symbols}" lines)
  set(dropped "")
  foreach(line IN LISTS lines)
    if(NOT dropped AND line MATCHES "^ (\\(c\\+\\+\\)\"[^(]*|[a-z][A-Za-z0-9_]*)(.*)$")
      set(dropped " ${CMAKE_MATCH_1}_dropped${CMAKE_MATCH_2}")
    endif()
  endforeach()
  file(READ "${symbols}" text)
  file(WRITE "${WORK}/${name}.dropped.symbols" "${text}${dropped}\n")
  execute_process(COMMAND ${gensymbols} -I${WORK}/${name}.dropped.symbols -O${WORK}/${name}.out
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0 OR NOT out MATCHES "some symbols or patterns disappeared")
    message(SEND_ERROR "dpkg-gensymbols let ${name} lose '${dropped}' (${rc}):\n${out}")
  endif()
endforeach()
if(checked LESS 3)
  message(SEND_ERROR "only ${checked} packages with libraries")
endif()
