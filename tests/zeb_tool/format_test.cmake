# --format tsv and --format json: the same records as the tables, for
# scripts. JSON is read back by an independent parser; names of stray files
# may hold any byte.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

set(header "id\ttype\ttype_name\ttype_code\twidth\theight\tresolution_x\tresolution_y\tsensitive\tfile\tfile_size\tdata_size\tdata\n")

# An empty store: the header alone, no objects; the note on standard error.
file(MAKE_DIRECTORY "${WORK}/zeb-store")
foreach(case "tsv|${header}" "json|")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 format)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 1)
    list(GET parts 1 expected)
  endif()
  zeb_run(ARGS ls --format ${format} OUT "${expected}"
          ERR_MATCHES "^zeb: note: no bitmaps in the store 'zeb-store'\n$")
endforeach()
zeb_run(ARGS ls --format tsv --no-header OUT "")

zeb_run(ARGS new 17 gray 4x3 --res 600x300 --sensitive)
zeb_run(ARGS new -2147483648 c_cmyk 2x1)
file(WRITE "${WORK}/data.bin" "abcdefghijkl")
zeb_run(ARGS write 17 data.bin)

set(row_cmyk "-2147483648\t5\tc_cmyk\t7\t2\t1\t0\t0\tfalse\tzeb_7_2_1_-2147483648_0_0_0.c_cmyk\t0\t8\tunwritten\n")
set(row_gray "17\t3\tgray\t5\t4\t3\t600\t300\ttrue\tzeb_5_4_3_17_600_300_4.gray\t12\t12\tcomplete\n")
zeb_run(ARGS ls --format tsv OUT "${header}${row_cmyk}${row_gray}")
zeb_run(ARGS ls --format=tsv --no-header OUT "${row_cmyk}${row_gray}")
zeb_run(ARGS info 17 --format tsv OUT "${header}${row_gray}")

set(json_gray [=[{"id": 17, "type": 3, "type_name": "gray", "type_code": 5, "width": 4,
  "height": 3, "resolution_x": 600, "resolution_y": 300, "sensitive": true,
  "file": "zeb_5_4_3_17_600_300_4.gray", "file_size": 12, "data_size": 12, "data": "complete"}]=])
set(json_cmyk [=[{"id": -2147483648, "type": 5, "type_name": "c_cmyk", "type_code": 7,
  "width": 2, "height": 1, "resolution_x": 0, "resolution_y": 0, "sensitive": false,
  "file": "zeb_7_2_1_-2147483648_0_0_0.c_cmyk", "file_size": 0, "data_size": 8, "data": "unwritten"}]=])
zeb_json(ARGS ls --format json EXPECT "[${json_cmyk}, ${json_gray}]")
zeb_json(ARGS info 17 --format json EXPECT "[${json_gray}]")

zeb_json(ARGS parse "zeb_ 1_+20_1_1_1_1_0. ras trailing" --format json EXPECT
  [=[[{"name": "zeb_ 1_+20_1_1_1_1_0. ras trailing", "id": 1, "type": 0,
       "type_name": "ras", "type_code": 1, "width": 20, "height": 1,
       "resolution_x": 1, "resolution_y": 1, "sensitive": false,
       "written_as": "zeb_1_20_1_1_1_1_0.ras"}]]=])
zeb_json(ARGS name 1 ycc 2x2 --format json EXPECT [=[[{"name": "zeb_9_2_2_1_0_0_0.ycc"}]]=])
zeb_run(ARGS name 1 ycc 2x2 --format tsv OUT "name\nzeb_9_2_2_1_0_0_0.ycc\n")
# A refused name is refused in every format, on standard error.
zeb_run(ARGS parse notes.txt --format json RC 1 OUT ""
        ERR_MATCHES "^zeb parse: 'notes.txt' is not a bitmap file name")

foreach(case
    "ls;--format;xml|zeb ls: bad format 'xml': give table, tsv or json"
    "ls;--no-header|zeb ls: --no-header goes with --format tsv only"
    "ls;--format;json;--no-header|zeb ls: --no-header goes with --format tsv only"
    "rm;17;--format;json|zeb rm: unknown option --format")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts reason)
  zeb_refused(zeb-store ARGS ${parts} RC 2 ERR_MATCHES "^${reason} \\(see zeb [a-z]+ --help\\)\n$")
endforeach()

# check: a clean store gives no records; the count goes to standard error.
zeb_json(ARGS check --format json EXPECT "[]")
if(NOT ZEB_ERR MATCHES "^zeb: note: 2 files: 2 bitmap files recovered, 0 other\n$")
  zeb_fail("check --format json gave this on standard error:\n${ZEB_ERR}")
endif()
zeb_run(ARGS check --format tsv OUT "file\tkind\tproblem\n")

# Names of any bytes. Under Wine the Windows program sees other names than
# the bytes on disk, so these run on Linux only.
if(EMULATOR)
  message(STATUS "skipped the stray names of any bytes: under Wine the Windows "
                 "program sees Wine's renderings of such names, not their bytes")
  return()
endif()
# q"b\c TAB 0x01 0xff (not UTF-8); line LF break; café.txt (UTF-8).
foreach(hex 7122625c630901ff 6c696e650a627265616b 636166c3a92e747874)
  execute_process(COMMAND "${PYTHON}" "${JSON_LINES}" touch "${WORK}/zeb-store" ${hex}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    zeb_fail("cannot make the file ${hex}")
  endif()
endforeach()
zeb_json(ARGS check --format json RC 1 ANY_ORDER EXPECT
  [=[[{"file": "q\"b\\c\t\u0001\ufffd", "file_hex": "7122625c630901ff", "kind": "file",
       "problem": "has a directory part; a bitmap file name is a bare file name"},
      {"file": "line\nbreak", "kind": "file", "problem": "does not start with \"zeb_\""},
      {"file": "caf\u00e9.txt", "kind": "file", "problem": "does not start with \"zeb_\""}]]=])
# TSV escapes what would end a cell or a line.
zeb_run(ARGS check --format tsv --no-header RC 1
        OUT_MATCHES "(^|\n)line\\\\nbreak\tfile\tdoes not start with \"zeb_\"\n"
                    "(^|\n)q\"b\\\\\\\\c\\\\t[^\t\n]*\tfile\thas a directory part")
