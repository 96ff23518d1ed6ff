# zeb import and zeb export: PGM for the one-byte types, PPM for rgb ones,
# PNG and TIFF where the build has them (an independent reader checks each
# file), and every other case refused with the store unchanged.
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

zeb_refused(zeb-store ARGS export 3 out.ppm RC 1
            ERR_MATCHES "^zeb export: a PGM or PPM cannot hold a 5 c_cmyk bitmap: export it as a TIFF \\(.tif\\), or as a PNG \\(.png\\) for an RGB preview\n$")
zeb_refused(zeb-store ARGS import 3 rgb.ppm RC 1
            ERR_MATCHES "^zeb import: cannot import 'rgb.ppm' into bitmap 3: a PGM or PPM cannot hold a 5 c_cmyk bitmap: import a TIFF \\(.tif\\)\n$")
zeb_refused(zeb-store ARGS export 3 out.pam RC 1
            ERR_MATCHES "^zeb export: cannot tell the picture format of 'out.pam' from its extension: give .pgm, .ppm, .pnm, .png, .tif or .tiff\n$")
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
# The extension picks the reader; the reader looks at what the file holds.
file(WRITE "${WORK}/bits.pgm" "P4\n8 1\n")
zeb_refused(zeb-store ARGS import 1 bits.pgm RC 1 ERR_MATCHES "a PBM \\(black and white\\) picture")
zeb_make_data(raw.pgm 1)
zeb_refused(zeb-store ARGS import 1 raw.pgm RC 1 ERR_MATCHES "not a Netpbm picture")
zeb_refused(zeb-store ARGS import 1 gray.raw RC 1 ERR_MATCHES "cannot tell the picture format of 'gray.raw'")

# A bitmap whose file does not hold its whole pixel data is not a picture.
zeb_run(ARGS new 5 gray 3x3)
zeb_refused(zeb-store ARGS export 5 five.pgm RC 1
            ERR_MATCHES "^zeb export: bitmap 5 \\(3 gray, 3x3, 1 byte a pixel\\) takes 9 bytes of pixel data. its file has 0\n$")
if(EXISTS "${WORK}/five.pgm")
  zeb_fail("a refused export wrote its picture")
endif()

# A failed export removes the half picture it wrote, but only a regular
# file: never a device.
if(NOT EMULATOR AND EXISTS /dev/full)
  zeb_refused(zeb-store ARGS export 1 /dev/full RC 1 ERR_MATCHES "^zeb export: cannot write '/dev/full'")
  execute_process(COMMAND test -c /dev/full RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    zeb_fail("a failed export to /dev/full took the device away")
  endif()
endif()

# A picture whose header cannot be written (no file may grow: ulimit -f 0)
# is refused, and no empty file is left behind. (A Linux shell's limit: the
# Windows build has no such thing to test it with.)
if(NOT EMULATOR)
  foreach(extension tif png pgm)
    execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\""
                            "${ZEB}" export 1 full.${extension}
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
    if(NOT rc EQUAL 1 OR NOT errors MATCHES "^zeb export: cannot write 'full.${extension}'")
      zeb_fail("export to full.${extension} with no room: ${rc} ${errors}")
    endif()
    if(EXISTS "${WORK}/full.${extension}")
      zeb_fail("a failed export left full.${extension} behind")
    endif()
  endforeach()
endif()

# Import reads no more than the picture: from standard input with no end
# after it, it takes the raster and stops.
zeb_run(ARGS import 1 - ALONGSIDE "cat expected.pgm && cat /dev/zero"
        OUT "imported - (16x16 PGM) into bitmap 1\n")
zeb_expect_same(gray.raw zeb-store/zeb_5_16_16_1_0_0_0.gray)

# Standard output takes the picture alone.
zeb_run(ARGS export 1 - STDOUT_FILE stdout.pgm)
zeb_expect_same(expected.pgm stdout.pgm)

# Every type in every format, on both builds, each file opened by readers
# that are not the tool's: ImageMagick's identify, libtiff's tiffinfo for
# what a TIFF says of itself, and the samples read back by ImageMagick and
# by tiff_samples.py (which reads YCbCr as it is). Pictures those tools
# write import to the same bytes, so a picture either build writes imports
# in the other as it was.
set(types ras mll 2 gray rgb c_cmyk 6 ycc)
set(rounds 1 1 1 1 3 4 1 3)
set(colours Gray Gray Gray Gray sRGB CMYK Gray YCbCr)
set(photometric min-is-black min-is-black min-is-black min-is-black "RGB color" separated min-is-black YCbCr)
set(photometric_code 1 1 1 1 2 5 1 6)
set(magick_raw gray gray gray gray rgb cmyk gray -)  # - : ImageMagick reads YCbCr as RGB
foreach(index RANGE 7)
  list(GET types ${index} type)
  list(GET rounds ${index} round)
  list(GET colours ${index} colour)
  list(GET photometric ${index} expected)
  list(GET photometric_code ${index} code)
  list(GET magick_raw ${index} raw)
  math(EXPR id "${index} + 10")
  math(EXPR copy "${index} + 20")
  zeb_run(ARGS new ${id} ${type} 16x16 --res 600x300)
  zeb_run(ARGS new ${copy} ${type} 16x16)
  zeb_make_data(data${id} ${round})
  zeb_run(ARGS write ${id} data${id})
  foreach(extension tif png)
    zeb_run(ARGS export ${id} out${id}.${extension})
    execute_process(COMMAND identify -format "%m %w %h %[colorspace] %[bit-depth]"
                    "${WORK}/out${id}.${extension}"
                    OUTPUT_VARIABLE seen ERROR_VARIABLE identifyErrors RESULT_VARIABLE rc)
    set(wanted "${colour}")
    if(extension STREQUAL "png" AND NOT colour STREQUAL "Gray")
      set(wanted sRGB)  # the previews are RGB
    endif()
    string(TOUPPER "${extension}" magick)
    string(REPLACE "TIF" "TIFF" magick "${magick}")
    if(NOT rc EQUAL 0 OR NOT seen STREQUAL "${magick} 16 16 ${wanted} 8")
      zeb_fail("identify out${id}.${extension}: '${seen}' (${rc}) ${identifyErrors}, expected '${magick} 16 16 ${wanted} 8'")
    endif()
  endforeach()
  execute_process(COMMAND tiffinfo "${WORK}/out${id}.tif" OUTPUT_VARIABLE info RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT info MATCHES "Photometric Interpretation: ${expected}\n"
     OR NOT info MATCHES "Resolution: 600, 300 pixels/inch"
     OR NOT info MATCHES "Compression Scheme: AdobeDeflate\n"
     OR NOT info MATCHES "Predictor: horizontal differencing")
    zeb_fail("tiffinfo out${id}.tif, expected ${expected}, deflate, predictor, 600x300 dpi:\n${info}")
  endif()
  # A preview says it is sRGB; a PNG of the samples as they are names no
  # colour space.
  file(READ "${WORK}/out${id}.png" png_hex HEX)
  string(FIND "${png_hex}" "73524742" srgb)  # "sRGB"
  if(colour STREQUAL "CMYK" OR colour STREQUAL "YCbCr")
    if(srgb EQUAL -1)
      zeb_fail("the preview out${id}.png has no sRGB chunk")
    endif()
  elseif(NOT srgb EQUAL -1)
    zeb_fail("out${id}.png says sRGB of samples that are the bitmap's own")
  endif()
  # Lossless: the TIFF holds every byte, and so does the PNG of a type it
  # holds as it is; the tool imports each back.
  set(lossless tif)
  if(colour STREQUAL "Gray" OR colour STREQUAL "sRGB")
    list(APPEND lossless png)
  endif()
  execute_process(COMMAND "${PYTHON}" "${TIFF_SAMPLES}" read out${id}.tif samples${id}.tif
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    zeb_fail("tiff_samples.py read out${id}.tif: ${errors}")
  endif()
  zeb_expect_same(data${id} samples${id}.tif)
  foreach(extension IN LISTS lossless)
    if(NOT raw STREQUAL "-")
      execute_process(COMMAND convert out${id}.${extension} -depth 8 ${raw}:magick${id}.${extension}
                      WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
      if(NOT rc EQUAL 0)
        zeb_fail("convert out${id}.${extension}: ${errors}")
      endif()
      zeb_expect_same(data${id} magick${id}.${extension})
    endif()
    zeb_run(ARGS import ${copy} out${id}.${extension})
    zeb_run(ARGS read ${copy} back${id}.${extension})
    zeb_expect_same(data${id} back${id}.${extension})
  endforeach()
  # Pictures of the same samples that other tools wrote: ImageMagick's
  # TIFF (LZW) and PNG, an uncompressed TIFF of tiff_samples.py, and
  # tiffcp's copy of the tool's own.
  set(made "")
  if(NOT raw STREQUAL "-")
    set(png_options -define png:color-type=0)
    if(raw STREQUAL "rgb")
      set(png_options -define png:color-type=2)
    endif()
    execute_process(COMMAND convert -size 16x16 -depth 8 ${raw}:data${id} -compress lzw
                            magick${id}.tif
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
    list(APPEND made magick${id}.tif)
    if(NOT raw STREQUAL "cmyk")
      execute_process(COMMAND convert -size 16x16 -depth 8 ${raw}:data${id} ${png_options}
                              magick${id}.png
                      WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc2 ERROR_VARIABLE errors2)
      list(APPEND made magick${id}.png)
      math(EXPR rc "${rc} + ${rc2}")
      string(APPEND errors "${errors2}")
    endif()
    if(NOT rc EQUAL 0)
      zeb_fail("convert ${raw}:data${id}: ${errors}")
    endif()
  endif()
  execute_process(COMMAND "${PYTHON}" "${TIFF_SAMPLES}" write data${id} plain${id}.tif 16 16
                          ${code} ${round}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    zeb_fail("tiff_samples.py write plain${id}.tif: ${errors}")
  endif()
  list(APPEND made plain${id}.tif)
  # The tool's own TIFF, read and written again by Linux's libtiff (tiffcp,
  # LZW): on the Windows build, a picture of that build through the Linux one.
  execute_process(COMMAND tiffcp -c lzw out${id}.tif tiffcp${id}.tif
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    zeb_fail("tiffcp out${id}.tif: ${errors}")
  endif()
  list(APPEND made tiffcp${id}.tif)
  foreach(picture IN LISTS made)
    zeb_run(ARGS import ${copy} ${picture})
    zeb_run(ARGS read ${copy} made-${picture})
    zeb_expect_same(data${id} made-${picture})
  endforeach()
endforeach()

# The one case the builds differ in: the Windows build's libtiff has zlib
# but none of the other compression libraries, so a JPEG TIFF (which
# ImageMagick writes on request) imports on Linux and is refused, with
# libtiff's reason and the store unchanged, on Windows.
execute_process(COMMAND convert -size 16x16 -depth 8 gray:data13 -compress jpeg jpeg.tif
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  zeb_fail("convert -compress jpeg: ${errors}")
endif()
if(EMULATOR)
  zeb_refused(zeb-store ARGS import 23 jpeg.tif RC 1
              ERR_MATCHES "^zeb import: cannot import 'jpeg.tif': JPEG compression support is not configured\n$")
else()
  zeb_run(ARGS import 23 jpeg.tif OUT "imported jpeg.tif (16x16 gray TIFF) into bitmap 23\n")
endif()

# Pictures import refuses, each with the store unchanged: the wrong colour
# space, a preview, a cut file, one of another format.
zeb_refused(zeb-store ARGS import 13 out14.png RC 1
            ERR_MATCHES "^zeb import: bitmap 13 is 3 gray and takes a gray PNG picture. 'out14.png' is an RGB PNG\n$")
zeb_refused(zeb-store ARGS import 24 out17.tif RC 1
            ERR_MATCHES "^zeb import: bitmap 24 is 4 rgb and takes an RGB TIFF picture. 'out17.tif' is a YCbCr TIFF\n$")
zeb_refused(zeb-store ARGS import 25 out15.png RC 1
            ERR_MATCHES "^zeb import: cannot import 'out15.png' into bitmap 25: a PNG of a 5 c_cmyk bitmap is only an RGB preview \\(converted without a colour profile\\), which import does not take")
zeb_refused(zeb-store ARGS import 27 out17.png RC 1
            ERR_MATCHES "only an RGB preview \\(converted with the BT.601 full range \\(JFIF\\) matrix\\)")
execute_process(COMMAND head -c 60 "${WORK}/out13.png" OUTPUT_FILE "${WORK}/cut.png")
zeb_refused(zeb-store ARGS import 23 cut.png RC 1
            ERR_MATCHES "^zeb import: cannot import 'cut.png': the PNG is cut short\n$")
file(WRITE "${WORK}/text.png" "not a picture")
zeb_refused(zeb-store ARGS import 23 text.png RC 1
            ERR_MATCHES "^zeb import: cannot import 'text.png': not a PNG picture \\(no PNG signature\\)\n$")
file(WRITE "${WORK}/text.tif" "not a picture")
zeb_refused(zeb-store ARGS import 23 text.tif RC 1
            ERR_MATCHES "^zeb import: cannot import 'text.tif': Not a TIFF")
zeb_refused(zeb-store ARGS import 23 missing.tif RC 1
            ERR_MATCHES "^zeb import: cannot open 'missing.tif': ")
