# A fatal report of the library during a command: shown on standard error
# as the diagnostics library prints it, and the command exits with 3. And
# files far larger than their bitmaps: each is marked and refused on its
# own, and none hides the others.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

# zeb_sparse(<name> <size>): a file of the store of that size, all holes.
function(zeb_sparse name size)
  execute_process(COMMAND truncate -s ${size} "${WORK}/zeb-store/${name}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    zeb_fail("cannot make the large file ${name}")
  endif()
endfunction()

# A bitmap that takes 2 GiB, which only a file name made by hand gives: its
# file holds the whole of it, but that is too large for a stream with an
# open handle.
file(MAKE_DIRECTORY "${WORK}/zeb-store")
zeb_sparse(zeb_5_65536_32768_1_0_0_0.gray 2147483648)
zeb_run(ARGS ls OUT_MATCHES " 2147483648  complete\n$" ERR_NOT_MATCHES "ZEB fatal")
zeb_run(ARGS read 1 out.bin RC 3
  ERR_MATCHES "ZEB fatal 11504 at tarnix/zeb/storage/src/zeb_stream_win32:33 in kest::tarnix::zeb::BitmapStreamWin32::sizeOpened: Stream too large\n"
              "zeb read: the library reported 1 failure while sizing bitmap 1 \\(see above\\)\n$")
if(EXISTS "${WORK}/out.bin")
  zeb_fail("read wrote its output after a report")
endif()
zeb_run(ARGS export 1 out.pgm RC 3 ERR_MATCHES "Stream too large\n")
if(EXISTS "${WORK}/out.pgm")
  zeb_fail("export left its output after a report")
endif()
# (Hashing 2 GiB to prove the store unchanged would take long; its size
# and the listing tell enough.)
zeb_expect_size(zeb-store/zeb_5_65536_32768_1_0_0_0.gray 2147483648)
zeb_run(ARGS check OUT "1 file: 1 bitmap file recovered, 0 other\n")
file(REMOVE "${WORK}/zeb-store/zeb_5_65536_32768_1_0_0_0.gray")

# Files of 2 GiB and of 5 GiB (beyond 32 bits) for bitmaps of a few bytes,
# beside a good one: each is marked and explained, the others listed.
zeb_run(ARGS new 1 gray 2x2)
zeb_run(ARGS new 2 gray 2x2)
zeb_run(ARGS new 3 gray 2x2)
file(WRITE "${WORK}/four.bin" "abcd")
zeb_run(ARGS write 3 four.bin)
zeb_sparse(zeb_5_2_2_1_0_0_0.gray 2147483648)
zeb_sparse(zeb_5_2_2_2_0_0_0.gray 5368709120)
zeb_run(ARGS ls OUT
"ID  TYPE    WIDTH  HEIGHT  RESOLUTION  SENSITIVE   FILE SIZE  DATA
 1  3 gray      2       2  0x0         no         2147483648  too-long
 2  3 gray      2       2  0x0         no         5368709120  too-long
 3  3 gray      2       2  0x0         no                  4  complete
"
  ERR_MATCHES "^zeb: note: bitmap 1 \\(zeb_5_2_2_1_0_0_0.gray\\): its file holds 2147483648 bytes, more than the 4 bytes it takes\n"
              "zeb: note: bitmap 2 \\(zeb_5_2_2_2_0_0_0.gray\\): its file holds 5368709120 bytes, more than the 4 bytes it takes\n$")
zeb_run(ARGS info 2 OUT_MATCHES "\nfile size   5368709120 bytes\npixel data  4 bytes: 2x2 pixels of 1 byte [^\n]*; too-long: the file holds 5368709120\n$")
foreach(command "read;2;out.bin" "export;1;out.pgm")
  list(GET command 0 name)
  list(GET command 1 id)
  zeb_run(ARGS ${command} RC 1
          ERR_MATCHES "^zeb ${name}: bitmap ${id} \\(3 gray, 2x2, 1 byte a pixel\\) takes 4 bytes of pixel data; its file has [0-9]+\n$")
endforeach()
zeb_run(ARGS read 3 out.bin)
zeb_expect_same(four.bin out.bin)
zeb_run(ARGS check RC 1 OUT
"zeb_5_2_2_1_0_0_0.gray: bitmap 1: its file holds 2147483648 bytes, more than the 4 bytes it takes
zeb_5_2_2_2_0_0_0.gray: bitmap 2: its file holds 5368709120 bytes, more than the 4 bytes it takes
3 files: 3 bitmap files recovered, 0 other; 2 bitmap files not whole
")

# The sparse files are no use to anyone afterwards.
file(REMOVE_RECURSE "${WORK}/zeb-store")
