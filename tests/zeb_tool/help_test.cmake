# --help on the tool and on every command; usage errors exit with 2 and one
# line on standard error.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS --help OUT_MATCHES "^zeb: a host program" "\nUsage: zeb \\[--store DIR\\] COMMAND"
                                "default: ./zeb-store" "\nExit status:\n  0  done.\n  1  refused or failed" "\n  3  the library made a fatal report")
# The project's version, as the build's version header gives it.
zeb_run(ARGS --version OUT "zeb ${VERSION}\n")
zeb_run(ARGS -h OUT_MATCHES "^zeb: a host program")
set(tool_help "${ZEB_OUT}")
foreach(command new write read import export ls info rm name parse check demo)
  if(NOT tool_help MATCHES "\n  ${command}[ \n]")
    zeb_fail("the tool's help does not list ${command}")
  endif()
  zeb_run(ARGS ${command} --help OUT_MATCHES "^Usage: zeb \\[--store DIR\\] ${command}[ \n]"
                                             "\n  --store DIR ")
endforeach()
# Help is given whatever else is on the line.
zeb_run(ARGS new 1 --help OUT_MATCHES "^Usage: zeb \\[--store DIR\\] new ID TYPE WIDTHxHEIGHT \\[--res XxY\\] \\[--sensitive\\]\n")

foreach(case
    "|zeb: no command given \\(see zeb --help\\)"
    "frob|zeb: unknown command 'frob' \\(see zeb --help\\)"
    "ls;extra|zeb ls: unexpected operand 'extra'. usage: zeb \\[--store DIR\\] ls \\[--format FORMAT\\] \\[--no-header\\] \\(see zeb ls --help\\)"
    "ls;--sensitive|zeb ls: unknown option --sensitive \\(see zeb ls --help\\)"
    "--store|zeb: --store needs a directory \\(see zeb --help\\)"
    "new;1;gray;2x2;--sensitive=yes|zeb new: --sensitive takes no value"
    # A repeated option is refused, not taken at its last value.
    "--store;a;--store;b;ls|zeb: --store is given twice. give it once \\(see zeb --help\\)"
    "new;1;gray;2x2;--res;1x1;--res;2x2|zeb: --res is given twice. give it once \\(see zeb --help\\)"
    "ls;--format;tsv;--format=json|zeb: --format is given twice. give it once \\(see zeb --help\\)")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts reason)
  zeb_run(ARGS ${parts} RC 2 ERR_MATCHES "^${reason}[^\n]*\n$")
endforeach()

# zeb help [COMMAND] is --help by another name; -V is --version.
zeb_run(ARGS --help)
set(tool_help "${ZEB_OUT}")
zeb_run(ARGS help OUT "${tool_help}")
zeb_run(ARGS rm --help)
zeb_run(ARGS help rm OUT "${ZEB_OUT}")
zeb_run(ARGS --version)
zeb_run(ARGS -V OUT "${ZEB_OUT}")
zeb_run(ARGS help frob RC 2 ERR_MATCHES "^zeb help: unknown command 'frob' \\(see zeb help --help\\)\n$")
zeb_run(ARGS help ls rm RC 2 ERR_MATCHES "^zeb help: unexpected operand 'rm'")

if(EXISTS "${WORK}/a" OR EXISTS "${WORK}/b" OR EXISTS "${WORK}/zeb-store")
  zeb_fail("a refused command line made a store")
endif()
