# zeb demo: passes in a fresh temporary store and in a given one, exports
# its two pictures, and leaves no bitmap behind.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS demo
        OUT_MATCHES "^zeb demo: the library's main job, end to end\nstore: [^\n]+ \\(a fresh temporary directory\\)\n"
                    "\\[8/8\\] remove all 8 bitmaps with one removeBitmaps call\n"
                    "\n   4  3 gray    256x192   49152  zeb_5_256_192_4_600_300_4.gray  yes        yes        yes\n"
                    "\ndemo passed: [^\n]*\n$"
        ERR_NOT_MATCHES "ZEB fatal")
zeb_expect_size(zeb-demo-gray.pgm 49167)
zeb_expect_size(zeb-demo-rgb.ppm 147471)
file(READ "${WORK}/zeb-demo-rgb.ppm" header LIMIT 15)
if(NOT header STREQUAL "P6\n256 192\n255\n")
  zeb_fail("unexpected picture header: ${header}")
endif()
# The temporary store is gone (its path is a host path on Linux only).
if(NOT EMULATOR)
  string(REGEX MATCH "store: ([^\n]+) \\(a fresh" match "${ZEB_OUT}")
  if(EXISTS "${CMAKE_MATCH_1}")
    zeb_fail("the temporary store ${CMAKE_MATCH_1} is still there")
  endif()
endif()

# A given store keeps what it held; the demo's bitmaps are gone again.
file(MAKE_DIRECTORY "${WORK}/pictures")
zeb_run(ARGS new 100 rgb 1x1)
zeb_run(ARGS demo --store zeb-store --out pictures OUT_MATCHES "demo passed")
zeb_expect_size(pictures/zeb-demo-gray.pgm 49167)
zeb_snapshot(zeb-store files)
set(empty "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
if(NOT files STREQUAL "zeb_6_1_1_100_0_0_0.rgb 0 ${empty}\n")
  zeb_fail("the demo left the store as:\n${files}")
endif()

zeb_run(ARGS new 3 gray 1x1)
zeb_refused(zeb-store ARGS demo --store zeb-store RC 1
            ERR_MATCHES "^zeb demo: the store holds bitmap 3 already. the demo uses ids 1 to 8")
zeb_run(ARGS demo --out nowhere RC 2 ERR_MATCHES "^zeb demo: --out 'nowhere' is not a directory")
