# zeb new: the file it creates and the ways it is refused.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

# A refused command on a store that does not exist yet does not create it.
foreach(case
    "1;foo;4x4|unknown type 'foo': give a number from 0 to 7 or one of ras, mll, gray, rgb, c_cmyk, ycc"
    "1;mkro;4x4|type 'mkro' is ambiguous: it is the extension of types 2 and 6. give the number, 2 or 6"
    "1;8;4x4|unknown type '8'"
    "x1;gray;4x4|bad bitmap id 'x1': expected a whole number"
    "2147483648;gray;4x4|bad bitmap id '2147483648'"
    "1;gray;4|bad size '4': expected two whole numbers as in 640x480"
    "1;gray;0x4|bad size '0x4': width and height must be at least 1"
    "1;c_cmyk;65536x8192|bad size '65536x8192': its pixel data \\(2147483648 bytes\\) would not fit in 2 GiB"
    "1;gray;4x4;--res;-1x0|bad resolution '-1x0': it cannot be negative"
    "1;gray;4x4;--res;300|bad resolution '300'"
    "1;gray;4x4;--frob|unknown option --frob"
    "1;gray|missing operand. usage: zeb \\[--store DIR\\] new ID TYPE WIDTHxHEIGHT")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts reason)
  zeb_refused(zeb-store ARGS new ${parts} RC 2 ERR_MATCHES "^zeb new: ${reason}")
endforeach()
if(EXISTS "${WORK}/zeb-store")
  zeb_fail("a refused new created the store")
endif()

# By number and by extension; --res and --sensitive go into the name.
zeb_run(ARGS new 17 gray 640x480 --res 600x300 --sensitive
        OUT "registered bitmap 17 (3 gray, 640x480) in zeb_5_640_480_17_600_300_4.gray; it takes 307200 bytes of pixel data\n")
zeb_run(ARGS new -5 6 3x2
        OUT "registered bitmap -5 (6 mkro, 3x2) in zeb_8_3_2_-5_0_0_0.mkro; it takes 6 bytes of pixel data\n")
zeb_run(ARGS --store=other new 2 c_cmyk 10x10 --res=72x96
        OUT "registered bitmap 2 (5 c_cmyk, 10x10) in zeb_7_10_10_2_72_96_0.c_cmyk; it takes 400 bytes of pixel data\n")
zeb_snapshot(zeb-store files)
set(empty "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
if(NOT files STREQUAL "zeb_5_640_480_17_600_300_4.gray 0 ${empty}\nzeb_8_3_2_-5_0_0_0.mkro 0 ${empty}\n")
  zeb_fail("unexpected store:\n${files}")
endif()
zeb_expect_size(other/zeb_7_10_10_2_72_96_0.c_cmyk 0)

# An id that is taken, whatever the description.
zeb_refused(zeb-store ARGS new 17 rgb 2x2 RC 1
            ERR_MATCHES "^zeb new: bitmap 17 exists already in the store 'zeb-store'\n$")
