# zeb rm: one removeBitmaps call for all the ids, and nothing removed when
# one of them is not in the store.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

foreach(id 1 2 3 4)
  zeb_run(ARGS new ${id} gray 2x2)
endforeach()

zeb_refused(zeb-store ARGS rm 1 9 2 RC 1
            ERR_MATCHES "^zeb rm: no bitmap 9 in the store 'zeb-store'\n$")
zeb_refused(zeb-store ARGS rm 1 two RC 2 ERR_MATCHES "^zeb rm: bad bitmap id 'two'")
zeb_refused(zeb-store ARGS rm RC 2 ERR_MATCHES "^zeb rm: missing operand")

# A repeated id counts once.
zeb_run(ARGS rm 3 1 3 OUT "removed bitmaps 3, 1\n")
zeb_snapshot(zeb-store files)
set(empty "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
if(NOT files STREQUAL "zeb_5_2_2_2_0_0_0.gray 0 ${empty}\nzeb_5_2_2_4_0_0_0.gray 0 ${empty}\n")
  zeb_fail("unexpected store after rm:\n${files}")
endif()
zeb_run(ARGS rm 4 OUT "removed bitmap 4\n")
zeb_run(ARGS rm 2)
zeb_run(ARGS ls OUT "" ERR_MATCHES "^zeb: note: no bitmaps in the store 'zeb-store'\n$")
zeb_run(ARGS rm 2 RC 1 ERR_MATCHES "^zeb rm: no bitmap 2 in the store")
