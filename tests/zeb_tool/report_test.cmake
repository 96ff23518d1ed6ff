# A fatal report of the library during a command: shown on standard error
# as the diagnostics library prints it, and the command exits with 3.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS new 1 gray 2x2)
# A file of 2 GiB (sparse) is too large for a stream with an open handle;
# its size from the file's attributes is fine.
execute_process(COMMAND truncate -s 2147483648 "${WORK}/zeb-store/zeb_5_2_2_1_0_0_0.gray"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  zeb_fail("cannot make the large file")
endif()
zeb_run(ARGS ls OUT_MATCHES " 2147483648\n$" ERR_NOT_MATCHES "ZEB fatal")
zeb_run(ARGS read 1 out.bin RC 3
  ERR_MATCHES "ZEB fatal 11504 at tarnix/zeb/storage/src/zeb_stream_win32:33 in kest::tarnix::zeb::BitmapStreamWin32::sizeOpened: Stream too large\n"
              "zeb read: the library reported 1 failure while sizing bitmap 1 \\(see above\\)\n$")
if(EXISTS "${WORK}/out.bin")
  zeb_fail("read wrote its output after a report")
endif()
zeb_run(ARGS export 1 out.pgm RC 3 ERR_MATCHES "Stream too large\n")
# (Hashing 2 GiB to prove the store unchanged would take long; its size
# and the listing tell enough.)
zeb_expect_size(zeb-store/zeb_5_2_2_1_0_0_0.gray 2147483648)
zeb_run(ARGS check OUT "1 file: 1 bitmap file recovered, 0 other\n")

# The sparse file is no use to anyone afterwards.
file(REMOVE_RECURSE "${WORK}/zeb-store")
