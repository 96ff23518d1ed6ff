# zeb write and zeb read: pixel data through the library's streams, from and
# to files and the standard streams, byte for byte.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS new 1 gray 32x32)
zeb_run(ARGS new 2 rgb 16x16)
zeb_make_data(gray.bin 4)
zeb_make_data(rgb.bin 3)

zeb_run(ARGS write 1 gray.bin OUT "wrote 1024 bytes to bitmap 1\n")
zeb_run(ARGS write 2 STDIN rgb.bin OUT "wrote 768 bytes to bitmap 2\n")
zeb_expect_same(gray.bin zeb-store/zeb_5_32_32_1_0_0_0.gray)
zeb_expect_same(rgb.bin zeb-store/zeb_6_16_16_2_0_0_0.rgb)

zeb_run(ARGS read 1 out.bin OUT "read 1024 bytes of bitmap 1 into out.bin\n")
zeb_expect_same(gray.bin out.bin)
zeb_run(ARGS read 2 STDOUT_FILE stdout.bin)
zeb_expect_same(rgb.bin stdout.bin)
zeb_run(ARGS read 2 - STDOUT_FILE dash.bin)
zeb_expect_same(rgb.bin dash.bin)

# A bitmap that was never written holds none of its pixel data, and a file
# that holds only part of it is what a write cut short leaves: neither is
# read as if it were whole, and no output is made.
zeb_run(ARGS new 4 rgb 2x2)
set(reason "^zeb read: bitmap 4 \\(4 rgb, 2x2, 3 bytes a pixel\\) takes 12 bytes of pixel data; its file has")
zeb_run(ARGS read 4 STDOUT_FILE empty.bin RC 1 ERR_MATCHES "${reason} 0\n$")
zeb_expect_size(empty.bin 0)
zeb_run(ARGS read 4 empty-file.bin RC 1 ERR_MATCHES "${reason} 0\n$")
file(WRITE "${WORK}/zeb-store/zeb_6_2_2_4_0_0_0.rgb" "abcdef")
zeb_run(ARGS read 4 part.bin RC 1 ERR_MATCHES "${reason} 6\n$")
zeb_run(ARGS read 4 - STDOUT_FILE part.bin RC 1 ERR_MATCHES "${reason} 6\n$")
zeb_expect_size(part.bin 0)
if(EXISTS "${WORK}/empty-file.bin")
  zeb_fail("a refused read made its output file")
endif()

# Writing again replaces the data.
zeb_make_data(first.bin 4 "ZEBR")
zeb_make_data(second.bin 4 "zebr")
zeb_run(ARGS new 3 c_cmyk 257x1)
zeb_run(ARGS write 3 first.bin OUT "wrote 1028 bytes to bitmap 3\n")
zeb_run(ARGS write 3 STDIN second.bin)
zeb_run(ARGS read 3 STDOUT_FILE second.out)
zeb_expect_same(second.bin second.out)

# Refused: nothing changes in the store.
zeb_make_data(short.bin 1)
zeb_refused(zeb-store ARGS write 1 STDIN short.bin RC 1
            ERR_MATCHES "takes 1024 bytes of pixel data; standard input has 256\n$")
zeb_refused(zeb-store ARGS write 1 short.bin RC 1
            ERR_MATCHES "^zeb write: bitmap 1 \\(3 gray, 32x32, 1 byte a pixel\\) takes 1024 bytes of pixel data; 'short.bin' has 256\n$")
zeb_refused(zeb-store ARGS write 1 missing.bin RC 1
            ERR_MATCHES "^zeb write: cannot open 'missing.bin': ")
zeb_refused(zeb-store ARGS write 9 gray.bin RC 1
            ERR_MATCHES "^zeb write: no bitmap 9 in the store 'zeb-store'\n$")
zeb_refused(zeb-store ARGS write one gray.bin RC 2
            ERR_MATCHES "^zeb write: bad bitmap id 'one'")
zeb_refused(zeb-store ARGS write 1 gray.bin extra RC 2
            ERR_MATCHES "^zeb write: unexpected operand 'extra'")
zeb_refused(zeb-store ARGS read 9 nine.bin RC 1 ERR_MATCHES "^zeb read: no bitmap 9 in the store")
if(EXISTS "${WORK}/nine.bin")
  zeb_fail("a refused read made its output file")
endif()
zeb_run(ARGS --store nowhere read 1 RC 1
        ERR_MATCHES "^zeb read: no store at 'nowhere' \\(zeb new creates it; --store names another\\)\n$")
