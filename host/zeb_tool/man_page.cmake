# Makes the zeb man page with help2man from the tool's own texts, so that
# the page never says other than the tool:
# - the tool's --help, whose Environment, Files and Examples paragraphs
#   help2man makes sections of, and whose "Exit status:" paragraph becomes
#   the EXIT STATUS section here;
# - a COMMANDS section with every command's help, as `zeb help COMMAND`
#   prints it;
# - SEE_ALSO, a help2man include file (SEE ALSO).
# help2man reads the help through a small wrapper that leaves out the exit
# status paragraph, which would land in DESCRIPTION otherwise.
foreach(variable ZEB HELP2MAN SEE_ALSO WORK OUT)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} must be given")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND "${ZEB}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zeb --help failed: ${rc}")
endif()

# roff: a backslash is \e, a line may not start with a control character.
function(roff_escape var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The exit status paragraph: "  N  text" items, their text going on in
# lines indented further.
string(FIND "${help}" "\nExit status:\n" at)
if(at LESS 0)
  message(FATAL_ERROR "zeb --help has no \"Exit status:\" paragraph")
endif()
string(SUBSTRING "${help}" ${at} -1 rest)
string(REGEX REPLACE "^\nExit status:\n" "" rest "${rest}")
string(FIND "${rest}" "\n\n" end)
string(SUBSTRING "${rest}" 0 ${end} statuses)
math(EXPR after "${at} + ${end} + 15")  # "\nExit status:\n" and one "\n"
string(SUBSTRING "${help}" 0 ${at} before)
string(SUBSTRING "${help}" ${after} -1 behind)
set(trimmed "${before}${behind}")
set(exit_status "")
# A list of lines: the text's own semicolons are kept aside meanwhile.
string(REPLACE ";" "<semicolon>" statuses "${statuses}")
string(REPLACE "\n" ";" lines "${statuses}")
foreach(line IN LISTS lines)
  string(REPLACE "<semicolon>" ";" line "${line}")
  roff_escape(line "${line}")
  if(line MATCHES "^  ([0-9]+)  (.*)$")
    string(APPEND exit_status ".TP\n.B ${CMAKE_MATCH_1}\n${CMAKE_MATCH_2}\n")
  else()
    string(STRIP "${line}" line)
    string(APPEND exit_status "${line}\n")
  endif()
endforeach()

# The command list: the lines "  NAME ..." after "Commands:".
string(REGEX REPLACE ".*\nCommands:\n" "" list "${help}")
string(REGEX REPLACE "\n\n.*" "" list "${list}")
string(REGEX MATCHALL "(^|\n)  [a-z]+" names "${list}")
set(page "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND "${ZEB}" help ${name} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zeb help ${name} failed: ${rc}")
  endif()
  roff_escape(text "${text}")
  string(APPEND page ".SS \"zeb ${name}\"\n.nf\n${text}.fi\n")
endforeach()
string(APPEND page "\n[EXIT STATUS]\n${exit_status}\n")
file(WRITE "${WORK}/zeb.h2m" "${page}")

file(WRITE "${WORK}/help.txt" "${trimmed}")
# help2man takes the first line of --version for the page's title and
# would put the rest (the picture formats) in a paragraph of its own at the
# page's end: the formats are in the help's own text.
execute_process(COMMAND "${ZEB}" --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zeb --version failed: ${rc}")
endif()
string(REGEX REPLACE "\n.*" "\n" version "${version}")
file(WRITE "${WORK}/version.txt" "${version}")
file(MAKE_DIRECTORY "${WORK}/wrapper")
file(WRITE "${WORK}/wrapper/zeb"
  "#!/bin/sh\n"
  "if [ \"$1\" = --help ]; then exec cat '${WORK}/help.txt'; fi\n"
  "if [ \"$1\" = --version ]; then exec cat '${WORK}/version.txt'; fi\n"
  "exec '${ZEB}' \"$@\"\n")
file(CHMOD "${WORK}/wrapper/zeb" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(COMMAND "${HELP2MAN}" --no-info --section=1
    "--name=keep raster bitmaps in a store directory through Zeb.Storage"
    "--include=${WORK}/zeb.h2m" "--include=${SEE_ALSO}"
    "--output=${OUT}" "${WORK}/wrapper/zeb"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed (${rc}): ${err}")
endif()
