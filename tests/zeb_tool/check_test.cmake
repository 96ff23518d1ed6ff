# A store with files that are not bitmap files: zeb check lists them with
# the reason, the other commands leave them alone, and nothing deletes them.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS new 1 gray 2x2)
zeb_run(ARGS new 2 rgb 1x1)
zeb_run(ARGS check OUT "2 files: 2 bitmap files recovered, 0 other\n")

file(WRITE "${WORK}/zeb-store/notes.txt" "my notes")
file(WRITE "${WORK}/zeb-store/zeb_2_1_1_3_0_0_0.ras" "")
# A second file for bitmap 1: recovering it would replace the first.
file(WRITE "${WORK}/zeb-store/zeb_6_1_1_1_0_0_0.rgb" "abc")
file(MAKE_DIRECTORY "${WORK}/zeb-store/zeb_5_1_1_7_0_0_0.gray")

zeb_refused(zeb-store ARGS check RC 1 OUT
"notes.txt: does not start with \"zeb_\"
zeb_2_1_1_3_0_0_0.ras: type code 2 is not in the type table (1 and 3 to 9)
zeb_6_1_1_1_0_0_0.rgb: bitmap id 1 is taken by zeb_5_2_2_1_0_0_0.gray already
zeb_5_1_1_7_0_0_0.gray: a folder with a bitmap file name, but only a file can hold a bitmap
6 files: 2 bitmap files recovered, 4 other
" ERR_NOT_MATCHES "ZEB fatal")

# The file manager cannot create a file where the subdirectory is: the
# storage does not look at its answer, the tool does.
zeb_refused(zeb-store ARGS new 7 gray 1x1 RC 1
            ERR_MATCHES "^zeb new: the file manager did not create zeb_5_1_1_7_0_0_0.gray: [^\n]+\n$")

# The other commands go on, with a note.
zeb_run(ARGS ls
        OUT_MATCHES "^ID  TYPE    WIDTH  HEIGHT  RESOLUTION  SENSITIVE  FILE SIZE  DATA\n 1  3 gray      2       2  0x0         no                 0  unwritten\n 2  4 rgb       1       1  0x0         no                 0  unwritten\n$"
        ERR_MATCHES "^zeb: note: 3 files in the store are not bitmap files and were left alone \\(zeb check lists them\\)\n$")
zeb_run(ARGS info 1 OUT_MATCHES "file        zeb_5_2_2_1_0_0_0.gray\n")
zeb_run(ARGS rm 1 2)
zeb_snapshot(zeb-store files)
file(SHA256 "${WORK}/zeb-store/notes.txt" notes)
file(SHA256 "${WORK}/zeb-store/zeb_6_1_1_1_0_0_0.rgb" abc)
set(empty "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
if(NOT files STREQUAL "notes.txt 8 ${notes}\nzeb_2_1_1_3_0_0_0.ras 0 ${empty}\nzeb_6_1_1_1_0_0_0.rgb 3 ${abc}\n")
  zeb_fail("the files that are not bitmap files changed:\n${files}")
endif()
if(NOT IS_DIRECTORY "${WORK}/zeb-store/zeb_5_1_1_7_0_0_0.gray")
  zeb_fail("the subdirectory is gone")
endif()
# Now the rgb file is bitmap 1's only file.
zeb_run(ARGS check RC 1 OUT_MATCHES "4 files: 1 bitmap file recovered, 3 other\n$")
zeb_run(ARGS info 1 OUT_MATCHES "file size   3 bytes\n")
file(REMOVE "${WORK}/zeb-store/notes.txt" "${WORK}/zeb-store/zeb_2_1_1_3_0_0_0.ras")
file(REMOVE_RECURSE "${WORK}/zeb-store/zeb_5_1_1_7_0_0_0.gray")
zeb_run(ARGS check OUT "1 file: 1 bitmap file recovered, 0 other\n")

# Links: one that leads nowhere, and one with a bitmap file name, which the
# store does not take. Wine shows a Windows program neither as a link.
if(EMULATOR)
  message(STATUS "skipped the links: under Wine a Windows program sees a link "
                 "as the file it leads to, or as nothing")
  return()
endif()
file(CREATE_LINK nowhere "${WORK}/zeb-store/gone" SYMBOLIC)
file(CREATE_LINK zeb_6_1_1_1_0_0_0.rgb "${WORK}/zeb-store/zeb_5_1_1_9_0_0_0.gray" SYMBOLIC)
zeb_run(ARGS check RC 1 OUT
"gone: a link to 'nowhere', which leads nowhere
zeb_5_1_1_9_0_0_0.gray: a link with a bitmap file name, but the store takes plain files only
3 files: 1 bitmap file recovered, 2 other
")
file(READ_SYMLINK "${WORK}/zeb-store/gone" target)
if(NOT target STREQUAL "nowhere" OR NOT IS_SYMLINK "${WORK}/zeb-store/zeb_5_1_1_9_0_0_0.gray")
  zeb_fail("check changed the links")
endif()
