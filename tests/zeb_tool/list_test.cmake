# zeb ls and zeb info: the store as the registry describes it, with the
# sizes of the files.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

file(MAKE_DIRECTORY "${WORK}/zeb-store")
# The note goes to standard error, so that a script reading the listing
# sees no rows.
zeb_run(ARGS ls OUT "" ERR_MATCHES "^zeb: note: no bitmaps in the store 'zeb-store'\n$")
zeb_run(ARGS --store missing ls RC 1 ERR_MATCHES "^zeb ls: no store at 'missing'")

zeb_run(ARGS new 17 gray 4x3 --res 600x300 --sensitive)
zeb_run(ARGS new -2147483648 ras 1x1)
zeb_run(ARGS new 2147483647 ycc 10x1 --res 1x2)
zeb_run(ARGS new 3 7 2x2)
file(WRITE "${WORK}/data.bin" "abcdefghijkl")
zeb_run(ARGS write 17 data.bin)
zeb_run(ARGS ls OUT
"         ID  TYPE    WIDTH  HEIGHT  RESOLUTION  SENSITIVE  FILE SIZE  DATA
-2147483648  0 ras       1       1  0x0         no                 0  unwritten
          3  7 ycc       2       2  0x0         no                 0  unwritten
         17  3 gray      4       3  600x300     yes               12  complete
 2147483647  7 ycc      10       1  1x2         no                 0  unwritten
")

zeb_run(ARGS info 17 OUT
"bitmap      17
type        3 gray (type code 5)
size        4x3 pixels
resolution  600x300
sensitive   yes
file        zeb_5_4_3_17_600_300_4.gray
file size   12 bytes
pixel data  12 bytes: 4x3 pixels of 1 byte (gray level, 0 black to 255 white)
")
zeb_run(ARGS info 3 OUT
"bitmap      3
type        7 ycc (type code 9)
size        2x2 pixels
resolution  0x0
sensitive   no
file        zeb_9_2_2_3_0_0_0.ycc
file size   0 bytes
pixel data  12 bytes: 2x2 pixels of 3 bytes (Y, Cb, Cr); not written yet
")
zeb_refused(zeb-store ARGS info 4 RC 1 ERR_MATCHES "^zeb info: no bitmap 4 in the store 'zeb-store'\n$")
zeb_refused(zeb-store ARGS info 0x11 RC 2 ERR_MATCHES "^zeb info: bad bitmap id '0x11'")
zeb_refused(zeb-store ARGS info RC 2 ERR_MATCHES "^zeb info: missing operand")
# The command line is checked before the store is looked at.
zeb_run(ARGS --store nowhere info x RC 2 ERR_MATCHES "^zeb info: bad bitmap id 'x'")
