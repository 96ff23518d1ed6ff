# Input without end, or longer than the bitmap: the tool reads at most the
# bitmap's size and one byte more and refuses the rest with the size
# message. What fits one piece of the data path is refused with the store
# unchanged; longer input has changed the bitmap by then, and the message
# says so and what its file holds.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS new 1 gray 2x2)
zeb_run(ARGS new 2 gray 1024x2048)
file(WRITE "${WORK}/four.bin" "abcd")
zeb_run(ARGS write 1 four.bin)
set(size1 "bitmap 1 \\(3 gray, 2x2, 1 byte a pixel\\) takes 4 bytes of pixel data")
set(size2 "bitmap 2 \\(3 gray, 1024x2048, 1 byte a pixel\\) takes 2097152 bytes of pixel data")

# Endless input, from a device and from a pipe.
if(NOT EMULATOR)
  # (Under Wine /dev/zero is not a file a Windows program opens.)
  zeb_refused(zeb-store ARGS write 1 /dev/zero RC 1 ERR_MATCHES "^zeb write: ${size1}; '/dev/zero' has more\n$")
  zeb_refused(zeb-store ARGS import 1 /dev/zero RC 1
              ERR_MATCHES "^zeb import: cannot import '/dev/zero': not a Netpbm picture")
endif()
zeb_refused(zeb-store ARGS write 1 ALONGSIDE "yes" RC 1
            ERR_MATCHES "^zeb write: ${size1}; standard input has more\n$")
zeb_refused(zeb-store ARGS write 1 - ALONGSIDE "printf abcde" RC 1
            ERR_MATCHES "^zeb write: ${size1}; standard input has more\n$")
zeb_refused(zeb-store ARGS write 1 ALONGSIDE "printf abc" RC 1
            ERR_MATCHES "^zeb write: ${size1}; standard input has 3\n$")
zeb_refused(zeb-store ARGS import 1 - ALONGSIDE "yes" RC 1
            ERR_MATCHES "^zeb import: cannot import '-': not a Netpbm picture")
zeb_expect_same(four.bin zeb-store/zeb_5_2_2_1_0_0_0.gray)

# A picture followed by endless bytes: the raster is read and nothing more.
zeb_run(ARGS import 1 - ALONGSIDE "printf 'P5 2 2 255\\nwxyz'
yes"
        OUT "imported - (2x2 PGM) into bitmap 1\n")
file(READ "${WORK}/zeb-store/zeb_5_2_2_1_0_0_0.gray" pixels)
if(NOT pixels STREQUAL "wxyz")
  zeb_fail("imported ${pixels}")
endif()

# (A script beside the tool has no ";": CMake would cut it there.)

# Longer than one piece: the bitmap is left visibly incomplete, and every
# command that reads it says so.
zeb_run(ARGS write 2 ALONGSIDE "yes" RC 1
        ERR_MATCHES "^zeb write: ${size2}; standard input has more; bitmap 2 is left incomplete \\(its file holds 1048576 of its 2097152 bytes\\): write it again\n$")
zeb_expect_size(zeb-store/zeb_5_1024_2048_2_0_0_0.gray 1048576)
zeb_run(ARGS ls OUT_MATCHES "\n 2  3 gray   1024    2048  0x0         no           1048576  incomplete\n$"
        ERR_MATCHES "^zeb: note: bitmap 2 \\(zeb_5_1024_2048_2_0_0_0.gray\\): its file holds 1048576 of the 2097152 bytes it takes: a write did not finish\n$")
zeb_run(ARGS info 2 OUT_MATCHES "\npixel data  2097152 bytes: 1024x2048 pixels of 1 byte [^\n]*; incomplete: the file holds 1048576\n$")
zeb_run(ARGS read 2 out.bin RC 1 ERR_MATCHES "^zeb read: ${size2}; its file has 1048576\n$")
zeb_run(ARGS export 2 out.pgm RC 1 ERR_MATCHES "^zeb export: ${size2}; its file has 1048576\n$")
zeb_run(ARGS check RC 1 OUT
"zeb_5_1024_2048_2_0_0_0.gray: bitmap 2: its file holds 1048576 of the 2097152 bytes it takes: a write did not finish
2 files: 2 bitmap files recovered, 0 other; 1 bitmap file not whole
")
zeb_run(ARGS import 2 - ALONGSIDE "printf 'P5 1024 2048 255\\n'
head -c 1500000 /dev/zero" RC 1
        ERR_MATCHES "^zeb import: cannot import '-': the raster is cut short: [0-9]+ of 2097152 bytes; bitmap 2 is left incomplete \\(its file holds 1048576 of its 2097152 bytes\\): write it again\n$")
# A picture of the right size and more behind it mends it.
zeb_run(ARGS import 2 - ALONGSIDE "printf 'P5 1024 2048 255\\n'
yes"
        OUT "imported - (1024x2048 PGM) into bitmap 2\n")
zeb_expect_size(zeb-store/zeb_5_1024_2048_2_0_0_0.gray 2097152)
zeb_run(ARGS check OUT "2 files: 2 bitmap files recovered, 0 other\n")
