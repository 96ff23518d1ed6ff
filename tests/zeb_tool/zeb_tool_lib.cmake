# Helpers for the tool's scenario scripts: run the zeb tool as a host would,
# in the scenario's own folder, and check what it printed and its status.
#
# Every script gets ZEB (the tool), EMULATOR (empty, or the wine-run of a
# Windows build) and WORK (a folder of its own; emptied first).

if(NOT ZEB OR NOT WORK)
  message(FATAL_ERROR "ZEB and WORK must be given")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(zeb_fail text)
  message(SEND_ERROR "${text}")
endfunction()

# zeb_run(ARGS <arg>... [STDIN <file> | ALONGSIDE <sh script>]
#         [STDOUT_FILE <file>] [RC <n>] [OUT <exact text>]
#         [OUT_MATCHES <regex>...] [ERR_MATCHES <regex>...]
#         [ERR_NOT_MATCHES <regex>...])
# Standard output and error are compared with Windows line ends turned into
# "\n". The status must be RC (0 unless given). ALONGSIDE runs a shell
# script in the scenario's folder at the same time as the tool, its output
# piped to the tool's standard input (a script that waits on a FIFO the tool
# opens acts at a known point of the run). Leaves the output in ZEB_OUT and
# ZEB_ERR for further checks.
function(zeb_run)
  # PARSE_ARGV keeps a ";" inside OUT as it is.
  cmake_parse_arguments(PARSE_ARGV 0 RUN "" "STDIN;ALONGSIDE;STDOUT_FILE;RC;OUT"
                        "ARGS;OUT_MATCHES;ERR_MATCHES;ERR_NOT_MATCHES")
  if(NOT DEFINED RUN_RC)
    set(RUN_RC 0)
  endif()
  set(io "")
  set(alongside "")
  if(RUN_STDIN)
    list(APPEND io INPUT_FILE "${WORK}/${RUN_STDIN}")
  endif()
  if(DEFINED RUN_ALONGSIDE)
    # The time limit only ends a run whose script never got its turn.
    set(alongside COMMAND sh -c "${RUN_ALONGSIDE}")
    list(APPEND io TIMEOUT 120)
  endif()
  if(RUN_STDOUT_FILE)
    list(APPEND io OUTPUT_FILE "${WORK}/${RUN_STDOUT_FILE}")
  else()
    list(APPEND io OUTPUT_VARIABLE out)
  endif()
  execute_process(${alongside}
                  COMMAND ${EMULATOR} "${ZEB}" ${RUN_ARGS}
                  WORKING_DIRECTORY "${WORK}"
                  ${io}
                  ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  string(REPLACE ";" " " shown "${RUN_ARGS}")
  set(context "zeb ${shown}\n--- status: ${rc}\n--- stdout:\n${out}\n--- stderr:\n${err}")
  if(NOT rc STREQUAL RUN_RC)
    zeb_fail("expected status ${RUN_RC}\n${context}")
  endif()
  if(DEFINED RUN_OUT AND NOT out STREQUAL RUN_OUT)
    zeb_fail("expected stdout:\n${RUN_OUT}\n${context}")
  endif()
  foreach(regex IN LISTS RUN_OUT_MATCHES)
    if(NOT out MATCHES "${regex}")
      zeb_fail("stdout does not match '${regex}'\n${context}")
    endif()
  endforeach()
  foreach(regex IN LISTS RUN_ERR_MATCHES)
    if(NOT err MATCHES "${regex}")
      zeb_fail("stderr does not match '${regex}'\n${context}")
    endif()
  endforeach()
  foreach(regex IN LISTS RUN_ERR_NOT_MATCHES)
    if(err MATCHES "${regex}")
      zeb_fail("stderr matches '${regex}'\n${context}")
    endif()
  endforeach()
  set(ZEB_OUT "${out}" PARENT_SCOPE)
  set(ZEB_ERR "${err}" PARENT_SCOPE)
endfunction()

# Names, sizes and contents of every file under the store, one line each;
# the store's lock file, which the tool keeps there, is left out.
function(zeb_snapshot store var)
  set(lines "")
  if(EXISTS "${WORK}/${store}")
    file(GLOB_RECURSE files RELATIVE "${WORK}/${store}" "${WORK}/${store}/*")
    list(REMOVE_ITEM files ".zeb-lock")
    list(SORT files)
    foreach(name IN LISTS files)
      file(SIZE "${WORK}/${store}/${name}" size)
      file(SHA256 "${WORK}/${store}/${name}" hash)
      string(APPEND lines "${name} ${size} ${hash}\n")
    endforeach()
  else()
    set(lines "no store")
  endif()
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# zeb_refused(<store> ARGS ... <zeb_run arguments>): runs a command that must
# be refused and checks that the store is exactly as it was. (The arguments
# are passed on as a list: no ";" in them.)
function(zeb_refused store)
  zeb_snapshot(${store} before)
  zeb_run(${ARGN})
  zeb_snapshot(${store} after)
  if(NOT before STREQUAL after)
    zeb_fail("the store changed:\nbefore:\n${before}\nafter:\n${after}")
  endif()
endfunction()

# zeb_make_data(<file> <rounds> [<header>]): the bytes 0, 1, ..., 255,
# `rounds` times over (every byte value, 0x0A, 0x0D and 0x1A among them,
# which a text-mode stream would change), after the text `header`. CMake
# strings cannot hold a zero byte, so printf writes the file.
function(zeb_make_data name rounds)
  set(format "${ARGV2}")
  set(block "")
  foreach(i RANGE 0 255)
    math(EXPR high "${i} / 64")
    math(EXPR mid "(${i} / 8) % 8")
    math(EXPR low "${i} % 8")
    string(APPEND block "\\${high}${mid}${low}")
  endforeach()
  foreach(i RANGE 1 ${rounds})
    string(APPEND format "${block}")
  endforeach()
  execute_process(COMMAND printf "${format}" OUTPUT_FILE "${WORK}/${name}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    zeb_fail("cannot make ${name}")
  endif()
endfunction()

# zeb_expect_same(<a> <b>): two files of the scenario's folder are equal.
function(zeb_expect_same a b)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${a}" "${WORK}/${b}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    zeb_fail("${a} and ${b} differ")
  endif()
endfunction()

function(zeb_expect_size name size)
  if(NOT EXISTS "${WORK}/${name}")
    zeb_fail("${name} does not exist")
    return()
  endif()
  file(SIZE "${WORK}/${name}" actual)
  if(NOT actual EQUAL size)
    zeb_fail("${name} has ${actual} bytes, expected ${size}")
  endif()
endfunction()
