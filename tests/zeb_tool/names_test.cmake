# zeb name and zeb parse: the file name a description gets and the
# description a name carries, as the library builds and reads them.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

foreach(case
    "17;gray;640x480;--res;600x300;--sensitive|zeb_5_640_480_17_600_300_4.gray"
    "1;0;1x1|zeb_1_1_1_1_0_0_0.ras"
    "1;mll;1x1|zeb_3_1_1_1_0_0_0.mll"
    "1;2;1x1|zeb_4_1_1_1_0_0_0.mkro"
    "1;6;1x1|zeb_8_1_1_1_0_0_0.mkro"
    "1;rgb;1x1|zeb_6_1_1_1_0_0_0.rgb"
    "1;c_cmyk;1x1|zeb_7_1_1_1_0_0_0.c_cmyk"
    "1;ycc;1x1|zeb_9_1_1_1_0_0_0.ycc"
    "-2147483648;gray;-1x0;--res;2147483647x-2147483648|zeb_5_-1_0_-2147483648_2147483647_-2147483648_0.gray")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts name)
  zeb_run(ARGS name ${parts} OUT "${name}\n")
endforeach()
zeb_run(ARGS name 1 mkro 1x1 RC 2 ERR_MATCHES "^zeb name: type 'mkro' is ambiguous")

zeb_run(ARGS parse zeb_5_640_480_17_600_300_4.gray OUT
"bitmap      17
type        3 gray (type code 5)
size        640x480 pixels
resolution  600x300
sensitive   yes
")
zeb_run(ARGS parse zeb_8_1_2_-3_4_5_0.mkro OUT
"bitmap      -3
type        6 mkro (type code 8)
size        1x2 pixels
resolution  4x5
sensitive   no
")
# The library reads white space and signs the way sscanf does.
zeb_run(ARGS parse "zeb_ 1_+20_1_1_1_1_0. ras trailing" OUT
"bitmap      1
type        0 ras (type code 1)
size        20x1 pixels
resolution  1x1
sensitive   no
written as  zeb_1_20_1_1_1_1_0.ras
")

foreach(case
    "notes.txt|does not start with \"zeb_\""
    "ZEB_5_1_1_1_1_1_0.gray|the prefix must be \"zeb_\" in lower case"
    "dir/zeb_5_1_1_1_1_1_0.gray|has a directory part"
    "zeb_0_1_1_1_1_1_0.ras|type code 0 is not in the type table \\(1 and 3 to 9\\)"
    "zeb_2_1_1_1_1_1_0.ras|type code 2 is not in the type table"
    "zeb_10_1_1_1_1_1_0.ras|type code 10 is not in the type table"
    "zeb_5_1_1_1_1_1_5.gray|the flags are 5. only 0 and 4 \\(sensitive\\) are allowed"
    "zeb_5_1_1_1_1_1_-4.gray|the flags are -4"
    "zeb_1_1_1_1_1_1_0.gray|the extension \"gray\" is not \"ras\", the extension of type code 1"
    "zeb_5_1_1_1_1_1_0.GRAY|the extension \"GRAY\" is not \"gray\""
    "zeb_1_1_1_1_1_1_0.rass|the extension \"rass\" is not \"ras\""
    "zeb_7_1_1_1_1_1_0.c_cmyk_extra|the extension \"c_cmyk_e...\" is not \"c_cmyk\""
    "zeb_5_1_1_1_1_1_0.|nothing follows the \".\": the extension is missing"
    "zeb_5_1_1_1.gray|has 4 numbers. a bitmap file name has 7 before the \".\""
    "zeb_5_1_1_1_1_1_0_0.gray|has more than 7 numbers"
    "zeb_5_1_x_1_1_1_0.gray|the pixel height \\(number 3\\) is not a number"
    "zeb_5_1_1_2147483648_1_1_0.gray|the bitmap id \\(number 4\\) is outside the 32-bit signed range")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 reason)
  zeb_run(ARGS parse "${name}" RC 1
          ERR_MATCHES "^zeb parse: '[^\n]*' is not a bitmap file name: ${reason}")
endforeach()
