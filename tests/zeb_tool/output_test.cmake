# Standard output: output that does not arrive fails the run; -q leaves out
# the sentences that say a command was done; raw pixel data is kept off a
# terminal unless asked for with "-".
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS new 1 gray 2x2)
file(WRITE "${WORK}/four.bin" "abcd")
zeb_run(ARGS write 1 four.bin)

# The shell sets the tool's standard output up: CMake would put a pipe
# between. The Windows build's wine-run passes output through files of its
# own, so Wine is started here directly, with wine-run's settings.
set(start "exec")
if(EMULATOR)
  file(STRINGS "${EMULATOR}" settings REGEX "^export ")
  file(STRINGS "${EMULATOR}" wine REGEX "^\"[^\"]*/wine64\" \"[$]@\"")
  string(REGEX REPLACE " \"[$]@\".*" "" wine "${wine}")
  list(JOIN settings "\n" settings)
  set(start "${settings}\nexec ${wine}")
endif()

# zeb_output_lost(<full|closed> <expected stderr regex> <arg>...): the tool
# with standard output on /dev/full or closed must exit 1 with one line.
function(zeb_output_lost how reason)
  set(redirect ">/dev/full")
  if(how STREQUAL "closed")
    set(redirect ">&-")
  endif()
  execute_process(COMMAND sh -c "${start} \"$@\" ${redirect}" sh "${ZEB}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE "\r\n" "\n" err "${err}")
  string(REPLACE ";" " " shown "${ARGN}")
  # Notes may come first; the failure is the last line.
  if(NOT rc EQUAL 1 OR NOT err MATCHES "(^|\n)${reason}\n$")
    zeb_fail("zeb ${shown} with standard output ${how}: status ${rc}, stderr:\n${err}")
  endif()
endfunction()

# /dev/full must be the device: written to as a plain file it would take the
# output and the test would prove nothing.
set(hows closed)
execute_process(COMMAND test -c /dev/full RESULT_VARIABLE not_device)
if(not_device)
  message(STATUS "skipped the full standard output: /dev/full is not the device here")
elseif(EMULATOR)
  # Wine reports a write to /dev/full as done; a closed output it does pass on.
  message(STATUS "skipped the full standard output: under Wine writes to /dev/full succeed")
else()
  list(APPEND hows full)
endif()
set(lost ": cannot write standard output: [^\n]+")
foreach(how IN LISTS hows)
  foreach(case "ls" "info;1" "check" "parse;zeb_5_1_1_1_0_0_0.gray" "name;1;gray;1x1"
               "ls;--format;json" "check;--format;tsv" "help" "help;ls")
    list(GET case 0 command)
    zeb_output_lost(${how} "zeb ${command}${lost}" ${case})
  endforeach()
  zeb_output_lost(${how} "zeb${lost}" --help)
  zeb_output_lost(${how} "zeb${lost}" --version)
  zeb_output_lost(${how} "zeb read${lost}" read 1 -)
  # A command that changed the store says that it did.
  zeb_output_lost(${how} "zeb new${lost} \\(the command's change to the store was made\\)"
                  new 2 rgb 1x1)
  zeb_run(ARGS info 2 OUT_MATCHES "file        zeb_6_1_1_2_0_0_0.rgb\n")
  zeb_run(ARGS rm 2)
endforeach()

# With -q a command that succeeds prints nothing, so there is nothing to
# lose; its data and its errors still show.
file(WRITE "${WORK}/one.bin" "z")
zeb_run(ARGS -q new 5 gray 1x1 OUT "")
zeb_run(ARGS write 5 one.bin --quiet OUT "")
zeb_run(ARGS -q read 5 copy.bin OUT "")
zeb_expect_same(one.bin copy.bin)
zeb_run(ARGS -q export 5 copy.pgm OUT "")
zeb_run(ARGS -q import 5 copy.pgm OUT "")
zeb_run(ARGS -q read 5 - OUT "z")
zeb_run(ARGS -q ls OUT_MATCHES "^ID  TYPE")
zeb_run(ARGS -q rm 5 OUT "")
zeb_run(ARGS -q rm 5 RC 1 ERR_MATCHES "^zeb rm: no bitmap 5 in the store")
execute_process(COMMAND sh -c "${start} \"$@\" >&-" sh "${ZEB}" -q new 6 gray 1x1
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  zeb_fail("zeb -q new with nothing to write failed on a closed standard output: ${rc}")
endif()

# Raw pixel data and a terminal. `script` gives the tool a terminal of its
# own; a Windows program under Wine is not given one that way.
if(EMULATOR)
  message(STATUS "skipped the terminal case: under Wine the program's standard "
                 "output is not the terminal that script makes")
  return()
endif()
find_program(SCRIPT script REQUIRED)
execute_process(COMMAND "${SCRIPT}" -qec "'${ZEB}' read 1" /dev/null
                WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out MATCHES "^zeb read: standard output is a terminal, and pixel data is binary. give a FILE, or \"-\" to write it there all the same\r?\n$")
  zeb_fail("zeb read 1 on a terminal: status ${rc}, output:\n${out}")
endif()
execute_process(COMMAND "${SCRIPT}" -qec "'${ZEB}' read 1 -" /dev/null
                WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "abcd")
  zeb_fail("zeb read 1 - on a terminal: status ${rc}, output:\n${out}")
endif()
