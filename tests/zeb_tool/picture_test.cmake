# zeb import and zeb export: PGM for gray bitmaps, PPM for rgb ones, and
# every other case refused with the store unchanged.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS new 1 gray 16x16)
zeb_run(ARGS new 2 rgb 16x16)
zeb_run(ARGS new 3 c_cmyk 16x16)
zeb_run(ARGS new 4 gray 4x2)
zeb_make_data(gray.pgm 1 "P5\\n# made by a test\\n16 16\\n255\\n")
zeb_make_data(rgb.ppm 3 "P6\\n16\\n16\\n255\\n")
zeb_make_data(gray.raw 1)
zeb_make_data(rgb.raw 3)

zeb_run(ARGS import 1 gray.pgm OUT "imported gray.pgm (16x16 PGM) into bitmap 1\n")
zeb_run(ARGS import 2 rgb.ppm OUT "imported rgb.ppm (16x16 PPM) into bitmap 2\n")
# The raster goes in as it is: rows top-down, channels in order.
zeb_expect_same(gray.raw zeb-store/zeb_5_16_16_1_0_0_0.gray)
zeb_expect_same(rgb.raw zeb-store/zeb_6_16_16_2_0_0_0.rgb)

zeb_run(ARGS export 1 out.pgm OUT "exported bitmap 1 to out.pgm (16x16 PGM)\n")
zeb_run(ARGS export 2 out.ppm OUT "exported bitmap 2 to out.ppm (16x16 PPM)\n")
zeb_make_data(expected.pgm 1 "P5\\n16 16\\n255\\n")
zeb_make_data(expected.ppm 3 "P6\\n16 16\\n255\\n")
zeb_expect_same(expected.pgm out.pgm)
zeb_expect_same(expected.ppm out.ppm)

# Plain PGM, with a maximum value below 255 scaled up.
file(WRITE "${WORK}/plain.pgm" "P2\n4 2\n15\n0 1 2 3\n4 5 14 15\n")
zeb_run(ARGS import 4 plain.pgm)
file(READ "${WORK}/zeb-store/zeb_5_4_2_4_0_0_0.gray" samples HEX)
if(NOT samples STREQUAL "001122334455eeff")
  zeb_fail("plain PGM imported as ${samples}")
endif()

zeb_refused(zeb-store ARGS export 3 out.pam RC 1
            ERR_MATCHES "^zeb export: export handles gray \\(PGM\\) and rgb \\(PPM\\) bitmaps only. bitmap 3 is 5 c_cmyk")
zeb_refused(zeb-store ARGS import 3 rgb.ppm RC 1
            ERR_MATCHES "^zeb import: import handles gray \\(PGM\\) and rgb \\(PPM\\) bitmaps only. bitmap 3 is 5 c_cmyk")
zeb_refused(zeb-store ARGS import 1 rgb.ppm RC 1
            ERR_MATCHES "^zeb import: bitmap 1 is 3 gray and takes a PGM picture. 'rgb.ppm' is a PPM\n$")
zeb_refused(zeb-store ARGS import 2 gray.pgm RC 1
            ERR_MATCHES "^zeb import: bitmap 2 is 4 rgb and takes a PPM picture. 'gray.pgm' is a PGM\n$")
zeb_refused(zeb-store ARGS import 4 gray.pgm RC 1
            ERR_MATCHES "^zeb import: 'gray.pgm' is 16x16. bitmap 4 is 4x2\n$")
zeb_refused(zeb-store ARGS import 1 missing.pgm RC 1 ERR_MATCHES "^zeb import: cannot open 'missing.pgm'")
file(WRITE "${WORK}/broken.pgm" "P5\n16 16\n255\nshort")
zeb_refused(zeb-store ARGS import 1 broken.pgm RC 1
            ERR_MATCHES "^zeb import: cannot import 'broken.pgm': the raster is cut short: 5 of 256 bytes\n$")
file(WRITE "${WORK}/wide.pgm" "P5\n16 16\n65535\n")
zeb_refused(zeb-store ARGS import 1 wide.pgm RC 1
            ERR_MATCHES "16-bit samples \\(maximum value 65535\\). only 8 bits a channel are supported\n$")
file(WRITE "${WORK}/bits.pbm" "P4\n8 1\n")
zeb_refused(zeb-store ARGS import 1 bits.pbm RC 1 ERR_MATCHES "a PBM \\(black and white\\) picture")
zeb_refused(zeb-store ARGS import 1 gray.raw RC 1 ERR_MATCHES "not a Netpbm picture")

# A bitmap whose file does not hold its whole pixel data is not a picture.
zeb_run(ARGS new 5 gray 3x3)
zeb_refused(zeb-store ARGS export 5 five.pgm RC 1
            ERR_MATCHES "^zeb export: bitmap 5 \\(3 gray, 3x3, 1 byte a pixel\\) takes 9 bytes of pixel data. its file has 0\n$")
if(EXISTS "${WORK}/five.pgm")
  zeb_fail("a refused export wrote its picture")
endif()
