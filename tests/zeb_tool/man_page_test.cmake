# The man page is the tool's help: every command and option the help lists
# is in it, each command with a section of its own help, and man renders it
# without a warning.
cmake_policy(VERSION 3.20)
if(NOT ZEB OR NOT MAN_PAGE)
  message(FATAL_ERROR "ZEB and MAN_PAGE must be given")
endif()
file(READ "${MAN_PAGE}" page)
if(NOT page MATCHES "\n\\.TH ZEB \"1\"")
  message(SEND_ERROR "${MAN_PAGE} has no title line for zeb(1)")
endif()
execute_process(COMMAND "${ZEB}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
string(REGEX MATCHALL "\n  [a-z]+" commands "${help}")
list(LENGTH commands count)
if(NOT rc EQUAL 0 OR count LESS 10)
  message(FATAL_ERROR "zeb --help failed or lists no commands (${rc}):\n${help}")
endif()
# man writes "\-" for "-".
string(REPLACE "\\-" "-" page "${page}")
foreach(word IN LISTS commands ITEMS "--store DIR" "--quiet" "--version" "0 ras")
  string(STRIP "${word}" word)
  string(FIND "${page}" "${word}" at)
  if(at LESS 0)
    message(SEND_ERROR "the man page lacks '${word}'")
  endif()
endforeach()
foreach(name IN LISTS commands)
  string(STRIP "${name}" name)
  # A command that touches no store (name, parse) offers no --store.
  string(FIND "${page}" ".SS \"zeb ${name}\"\n.nf\nUsage: zeb [--store DIR] ${name}" at)
  string(FIND "${page}" ".SS \"zeb ${name}\"\n.nf\nUsage: zeb ${name}" bare)
  if(at LESS 0 AND bare LESS 0)
    message(SEND_ERROR "the man page has no section with the help of zeb ${name}")
  endif()
endforeach()
find_program(MAN man)
if(MAN)
  execute_process(COMMAND "${MAN}" --warnings -l "${MAN_PAGE}" OUTPUT_QUIET
                  ERROR_VARIABLE warnings RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    message(SEND_ERROR "man warns about the page (${rc}):\n${warnings}")
  endif()
endif()

# The page has the sections a reader looks for, each with what belongs in
# it, taken from the tool's help; and its examples run as written.
foreach(variable README WORK)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} must be given")
  endif()
endforeach()
set(sections "")
string(REGEX MATCHALL "\n\\.SH [^\n]*" headings "${page}")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "^\n\\.SH \"?([^\"]*)\"?$" "\\1" name "${heading}")
  list(APPEND sections "${name}")
endforeach()
# section_text(<var> <name>): the text of the section <name>.
function(section_text var name)
  string(REGEX MATCH "\n\\.SH \"?${name}\"?\n(([^\n]|\n[^.]|\n\\.[^S]|\n\\.S[^H])*)" found "${page}")
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
foreach(case
    "NAME|zeb - keep raster bitmaps"
    "SYNOPSIS|.B zeb\n\\fI\\,help "
    "COMMANDS|.SS \"zeb help\""
    "EXIT STATUS|.B 0\ndone."
    "EXIT STATUS|.B 2\nusage error; nothing was done."
    "ENVIRONMENT|ZEB_LOCK_WAIT"
    "FILES|DIR/.zeb-lock"
    "FILES|DIR/zeb_*"
    "EXAMPLES|$ zeb --store pics new 1 gray 640x480"
    "SEE ALSO|${README}")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} name)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 expected)
  if(NOT name IN_LIST sections)
    message(SEND_ERROR "the man page has no ${name} section (it has: ${sections})")
    continue()
  endif()
  section_text(text "${name}")
  string(FIND "${text}" "${expected}" at)
  if(at LESS 0)
    message(SEND_ERROR "the man page's ${name} section lacks '${expected}':\n${text}")
  endif()
endforeach()
# Each exit status of the help is in EXIT STATUS, and the help's usage
# alternatives are in SYNOPSIS, not in DESCRIPTION.
section_text(exit_status "EXIT STATUS")
string(REGEX MATCHALL "\n  [0-9]  [^\n]*" statuses "${help}")
foreach(status IN LISTS statuses)
  string(REGEX REPLACE "^\n  ([0-9])  (.*)$" ".B \\1\n\\2" item "${status}")
  string(FIND "${exit_status}" "${item}" at)
  if(at LESS 0)
    message(SEND_ERROR "the man page's EXIT STATUS lacks the help's '${status}'")
  endif()
endforeach()
# Only the first line of --version makes the title; its other lines are no
# paragraph of the page.
execute_process(COMMAND "${ZEB}" --version OUTPUT_VARIABLE version)
string(FIND "${version}" "\n" first_end)
math(EXPR first_end "${first_end} + 1")
string(SUBSTRING "${version}" ${first_end} -1 version_rest)
string(STRIP "${version_rest}" version_rest)
string(FIND "${page}" "\n${version_rest}" at)
if(version_rest STREQUAL "" OR NOT at LESS 0)
  message(SEND_ERROR "the man page holds --version's line '${version_rest}'")
endif()
section_text(description "DESCRIPTION")
foreach(misplaced "zeb help [COMMAND]" "Exit status:")
  string(FIND "${description}" "${misplaced}" at)
  if(NOT at LESS 0)
    message(SEND_ERROR "the man page's DESCRIPTION holds '${misplaced}'")
  endif()
endforeach()

# The examples, run in order in a scratch folder, with the picture they
# import made first.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(bin "${ZEB}" DIRECTORY)
set(ENV{PATH} "${bin}:$ENV{PATH}")
string(REPEAT "\\0" 64 zeros)
file(WRITE "${WORK}/zeros.sh" "i=0; while [ $i -lt 4800 ]; do printf '${zeros}'; i=$((i+1)); done\n")
foreach(step "new 1 gray 640x480" "write 1 pixels.raw" "export 1 photo.png")
  separate_arguments(step UNIX_COMMAND "${step}")
  if(step MATCHES "write")
    execute_process(COMMAND sh "${WORK}/zeros.sh" OUTPUT_FILE "${WORK}/pixels.raw")
  endif()
  execute_process(COMMAND "${ZEB}" --store prepare ${step} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "making the examples' picture: zeb ${step} failed (${rc}): ${err}")
  endif()
endforeach()
string(REGEX MATCHALL "\n    \\$ [^\n]*" examples "${help}")
list(LENGTH examples count)
if(count EQUAL 0)
  message(SEND_ERROR "the help has no examples")
endif()
foreach(example IN LISTS examples)
  string(REGEX REPLACE "^\n    \\$ " "" example "${example}")
  execute_process(COMMAND sh -c "${example}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "the example '${example}' failed (${rc}):\n${out}\n${err}")
  endif()
endforeach()
