# The tool under bad input: a store it cannot use, files that vanish or do
# not belong, numbers out of range, data of the wrong size, outputs it cannot
# write. Each is refused with one line on standard error and a non-zero
# status, and the store is left as it was.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

set(empty "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
file(WRITE "${WORK}/four.bin" "abcd")

# --- A store that cannot be used --------------------------------------------

# A regular file where the store should be: no command takes it as a store
# or changes it.
file(WRITE "${WORK}/plain" "not a store")
foreach(command "ls" "check" "new;1;gray;2x2" "write;1;four.bin" "read;1;out.bin"
                "info;1" "export;1;out.pgm" "rm;1")
  list(GET command 0 name)
  zeb_run(ARGS --store plain ${command} RC 1
          ERR_MATCHES "^zeb ${name}: the store 'plain' is not a directory\n$")
endforeach()
file(READ "${WORK}/plain" text)
if(NOT text STREQUAL "not a store" OR EXISTS "${WORK}/out.bin" OR EXISTS "${WORK}/out.pgm")
  zeb_fail("a refused command changed the file or wrote its output")
endif()
# A store whose path runs through that file cannot be made.
zeb_run(ARGS --store plain/store new 1 gray 2x2 RC 1
        ERR_MATCHES "^zeb new: cannot create the store 'plain/store': [^\n]+\n$")

# A loop of links: there is something at the path that cannot be looked at.
# Under Wine the program sees nothing there at all, and then fails to
# create the store.
file(CREATE_LINK loop "${WORK}/loop" SYMBOLIC)
if(EMULATOR)
  set(loop_reason "no store at 'loop' [^\n]+")
  set(loop_new_reason "cannot create the store 'loop': [^\n]+")
else()
  set(loop_reason "cannot reach the store 'loop': [^\n]+")
  set(loop_new_reason "${loop_reason}")
endif()
zeb_run(ARGS --store loop ls RC 1 ERR_MATCHES "^zeb ls: ${loop_reason}\n$")
zeb_run(ARGS --store loop new 1 gray 2x2 RC 1 ERR_MATCHES "^zeb new: ${loop_new_reason}\n$")
file(REMOVE "${WORK}/loop")

# A directory that cannot be listed. Root lists it whatever its permissions,
# and so does a file system without them: then there is no way to make one.
file(MAKE_DIRECTORY "${WORK}/locked")
file(WRITE "${WORK}/locked/zeb_5_2_2_1_0_0_0.gray" "abcd")
execute_process(COMMAND chmod 000 "${WORK}/locked")
execute_process(COMMAND ls "${WORK}/locked" RESULT_VARIABLE listed OUTPUT_QUIET ERROR_QUIET)
if(listed EQUAL 0)
  message(STATUS "skipped the store that cannot be listed: this user lists "
                 "directories without read permission (root, or a file system "
                 "without permissions)")
else()
  foreach(command "ls" "new;2;gray;2x2" "read;1;out.bin")
    list(GET command 0 name)
    zeb_run(ARGS --store locked ${command} RC 1
            ERR_MATCHES "^zeb ${name}: cannot open the store: [^\n]+\n$")
  endforeach()
endif()
file(CHMOD "${WORK}/locked" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(READ "${WORK}/locked/zeb_5_2_2_1_0_0_0.gray" text)
file(GLOB names RELATIVE "${WORK}/locked" "${WORK}/locked/*")
if(NOT text STREQUAL "abcd" OR NOT names STREQUAL "zeb_5_2_2_1_0_0_0.gray")
  zeb_fail("the store that cannot be listed changed: ${names}")
endif()

# --- A bitmap's file that vanishes ------------------------------------------

# Between two runs: each run recovers the store from its files, and the
# bitmap is gone with its file.
zeb_run(ARGS new 1 gray 2x2)
zeb_run(ARGS write 1 four.bin)
file(REMOVE "${WORK}/zeb-store/zeb_5_2_2_1_0_0_0.gray")
foreach(command "write;1;four.bin" "read;1;out.bin" "info;1" "export;1;out.pgm"
                "import;1;four.bin" "rm;1")
  list(GET command 0 name)
  zeb_refused(zeb-store ARGS ${command} RC 1
              ERR_MATCHES "^zeb ${name}: no bitmap 1 in the store 'zeb-store'\n$")
endforeach()
if(EXISTS "${WORK}/out.bin" OR EXISTS "${WORK}/out.pgm")
  zeb_fail("a refused command wrote its output")
endif()

# Within one run, after the store was recovered and before the bitmap is
# opened: write opens its input, a FIFO, only after recovering, and the
# script beside it gets the FIFO open only then. The library reports that
# the file manager cannot open the file, and nothing creates it again.
# (File id 1 is the store's lock file, the first name in byte order.)
zeb_run(ARGS new 1 gray 2x2)
execute_process(COMMAND mkfifo "${WORK}/input.fifo" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  zeb_fail("cannot make the FIFO")
endif()
zeb_run(ARGS write 1 input.fifo RC 3
        ALONGSIDE "exec 3>input.fifo && rm zeb-store/zeb_5_2_2_1_0_0_0.gray && cat four.bin >&3"
        ERR_MATCHES "^ZEB fatal 11504 at tarnix/zeb/storage/src/zeb_storage_win32:104 in kest::tarnix::zeb::BitmapStorageWin32::openBitmap: Cannot open file with fileid:2 , bitmapid:1 \n"
                    "\nzeb write: the library reported 2 failures while opening bitmap 1 to write \\(see above\\)\n$")
zeb_snapshot(zeb-store files)
if(NOT files STREQUAL "")
  zeb_fail("the vanished file came back:\n${files}")
endif()
file(REMOVE "${WORK}/input.fifo")

# --- Files that the tool did not make ----------------------------------------

# A second file for bitmap 1 stays out of the registry: data goes into the
# first, by the first's description (3 bytes would fit the second's).
file(WRITE "${WORK}/zeb-store/zeb_5_2_2_1_0_0_0.gray" "")
file(WRITE "${WORK}/zeb-store/zeb_6_1_1_1_0_0_0.rgb" "xyz")
file(WRITE "${WORK}/three.bin" "xyz")
zeb_refused(zeb-store ARGS write 1 three.bin RC 1
            ERR_MATCHES "^zeb write: bitmap 1 \\(3 gray, 2x2, 1 byte a pixel\\) takes 4 bytes of pixel data. 'three.bin' has 3\n$")
zeb_run(ARGS write 1 four.bin)
zeb_expect_same(four.bin zeb-store/zeb_5_2_2_1_0_0_0.gray)
file(READ "${WORK}/zeb-store/zeb_6_1_1_1_0_0_0.rgb" text)
if(NOT text STREQUAL "xyz")
  zeb_fail("the second file of bitmap 1 changed: ${text}")
endif()
file(REMOVE_RECURSE "${WORK}/zeb-store")

# Names that the tool would never give but that carry sizes no pixel data
# fits: none at all, a negative one, and ones whose byte count needs 63 and
# more than 64 bits.
file(MAKE_DIRECTORY "${WORK}/zeb-store")
foreach(name zeb_5_0_0_9_0_0_0.gray zeb_5_-1_1_10_0_0_0.gray
             zeb_5_2147483647_2147483647_11_0_0_0.gray
             zeb_7_2147483647_2147483647_12_0_0_0.c_cmyk)
  file(WRITE "${WORK}/zeb-store/${name}" "")
endforeach()
foreach(case
    "9|pixel data  0 bytes: 0x0 pixels of 1 byte [^\n]*. not written yet"
    "10|pixel data  none: the size is negative"
    "11|pixel data  4611686014132420609 bytes: 2147483647x2147483647 pixels of 1 byte "
    "12|pixel data  more than 9223372036854775807 bytes: 2147483647x2147483647 pixels of 4 bytes ")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 id)
  list(GET parts 1 line)
  zeb_refused(zeb-store ARGS info ${id} OUT_MATCHES "\n${line}[^\n]*\n$")
endforeach()
foreach(case
    "write;9;four.bin|bitmap 9 \\(3 gray, 0x0, 1 byte a pixel\\) takes 0 bytes of pixel data. 'four.bin' has 4"
    "write;10;four.bin|bitmap 10 \\(3 gray, -1x1, from the file name zeb_5_-1_1_10_0_0_0.gray\\) has a negative size and holds no pixel data"
    "export;10;out.pgm|bitmap 10 \\(3 gray, -1x1, from the file name zeb_5_-1_1_10_0_0_0.gray\\) has a negative size"
    "write;11;four.bin|bitmap 11 \\(3 gray, 2147483647x2147483647, 1 byte a pixel\\) takes 4611686014132420609 bytes of pixel data. 'four.bin' has 4"
    "export;11;out.pgm|bitmap 11 \\(3 gray, 2147483647x2147483647, 1 byte a pixel\\) takes 4611686014132420609 bytes of pixel data. its file has 0"
    "write;12;four.bin|bitmap 12 \\(5 c_cmyk, 2147483647x2147483647, 4 bytes a pixel\\) takes more than 9223372036854775807 bytes of pixel data. 'four.bin' has 4")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts reason)
  list(GET parts 0 name)
  zeb_refused(zeb-store ARGS ${parts} RC 1 ERR_MATCHES "^zeb ${name}: ${reason}[^\n]*\n$")
endforeach()
if(EXISTS "${WORK}/out.pgm")
  zeb_fail("a refused export wrote its picture")
endif()
file(REMOVE_RECURSE "${WORK}/zeb-store")

# --- Numbers out of range ----------------------------------------------------

zeb_run(ARGS new 1 gray 2x2)
zeb_run(ARGS write 1 four.bin)
# Every command that takes an id reads it the same way; negative ids are
# ids like any other.
set(id_reason "expected a whole number from -2147483648 to 2147483647")
foreach(case
    "write;2147483648;four.bin" "read;-2147483649;out.bin" "info;99999999999999999999"
    "export;1.0;out.pgm" "import;1-1;four.bin" "rm;1;1e3" "new;0x1;gray;2x2")
  list(GET case 0 name)
  if(name STREQUAL "rm")
    list(GET case 2 id)
  else()
    list(GET case 1 id)
  endif()
  zeb_refused(zeb-store ARGS ${case} RC 2
              ERR_MATCHES "^zeb ${name}: bad bitmap id '${id}': ${id_reason} \\(see zeb ${name} --help\\)\n$")
endforeach()
zeb_run(ARGS new -1 gray 2x2)
zeb_run(ARGS write -1 four.bin OUT "wrote 4 bytes to bitmap -1\n")
zeb_run(ARGS read -1 minus.bin)
zeb_expect_same(four.bin minus.bin)
zeb_run(ARGS rm -1 OUT "removed bitmap -1\n")

# Sizes and resolutions: nothing of zero or negative size, nothing whose
# pixel data would not fit in 2 GiB, and no garbage.
set(pair_reason "expected two whole numbers as in 640x480, each from -2147483648 to 2147483647")
foreach(case
    "gray;4x0|bad size '4x0': width and height must be at least 1"
    "gray;-1x4|bad size '-1x4': width and height must be at least 1"
    "gray;4x-1|bad size '4x-1': width and height must be at least 1"
    "gray;4294967296x1|bad size '4294967296x1': ${pair_reason}"
    "gray;1x-2147483649|bad size '1x-2147483649': ${pair_reason}"
    "gray;1.5x2|bad size '1.5x2': ${pair_reason}"
    "gray;4x4x4|bad size '4x4x4': ${pair_reason}"
    "gray;axb|bad size 'axb': ${pair_reason}"
    "gray;1073741824x2|bad size '1073741824x2': its pixel data \\(2147483648 bytes\\) would not fit in 2 GiB"
    "gray;2147483647x2147483647|its pixel data \\(4611686014132420609 bytes\\) would not fit"
    "c_cmyk;2147483647x2147483647|its pixel data \\(more than 9223372036854775807 bytes\\) would not fit"
    "gray;2x2;--res;2147483648x1|bad resolution '2147483648x1': ${pair_reason}"
    "gray;2x2;--res;1x1x1|bad resolution '1x1x1': ${pair_reason}"
    "gray;2x2;--res;dpi|bad resolution 'dpi': ${pair_reason}"
    "gray;2x2;--res;0x-1|bad resolution '0x-1': it cannot be negative")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts reason)
  zeb_refused(zeb-store ARGS new 2 ${parts} RC 2 ERR_MATCHES "^zeb new: [^\n]*${reason}[^\n]*\n$")
endforeach()
# The largest pixel data that fits is taken.
zeb_run(ARGS new 2 gray 2147483647x1 OUT_MATCHES "it takes 2147483647 bytes of pixel data\n$")
zeb_run(ARGS rm 2)

# --- Pixel data of the wrong size, inputs and outputs that do not work ------

file(WRITE "${WORK}/five.bin" "abcde")
file(WRITE "${WORK}/nothing.bin" "")
file(MAKE_DIRECTORY "${WORK}/folder")
foreach(case
    "write;1;five.bin|zeb write: bitmap 1 \\(3 gray, 2x2, 1 byte a pixel\\) takes 4 bytes of pixel data. 'five.bin' has 5"
    "write;1;nothing.bin|zeb write: bitmap 1 \\(3 gray, 2x2, 1 byte a pixel\\) takes 4 bytes of pixel data. 'nothing.bin' has 0"
    "read;1;folder|zeb read: cannot create 'folder': [^\n]+"
    "export;1;folder|zeb export: cannot create 'folder': [^\n]+"
    "read;1;missing/out.bin|zeb read: cannot create 'missing/out.bin': [^\n]+"
    "export;1;four.bin/out.pgm|zeb export: cannot create 'four.bin/out.pgm': [^\n]+")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts reason)
  zeb_refused(zeb-store ARGS ${parts} RC 1 ERR_MATCHES "^${reason}\n$")
endforeach()
# (Linux opens a directory and fails reading it; Windows fails opening it.)
zeb_refused(zeb-store ARGS write 1 folder RC 1
            ERR_MATCHES "^zeb write: cannot (open|read) 'folder': [^\n]+\n$")
zeb_refused(zeb-store ARGS write 1 STDIN nothing.bin RC 1
            ERR_MATCHES "takes 4 bytes of pixel data. standard input has 0\n$")
if(NOT EMULATOR)
  # A device that takes no data. (Under Wine the program is not told.)
  zeb_refused(zeb-store ARGS read 1 /dev/full RC 1
              ERR_MATCHES "^zeb read: cannot write '/dev/full': [^\n]+\n$")
  zeb_refused(zeb-store ARGS export 1 /dev/full RC 1
              ERR_MATCHES "^zeb export: cannot write '/dev/full': [^\n]+\n$")
endif()
zeb_expect_same(four.bin zeb-store/zeb_5_2_2_1_0_0_0.gray)
file(GLOB left RELATIVE "${WORK}/folder" "${WORK}/folder/*")
if(left OR EXISTS "${WORK}/missing")
  zeb_fail("a refused command left output behind")
endif()

# Output never lands in the store, where it would overwrite a bitmap's own
# file or show up as a foreign file at the next recovery.
zeb_run(ARGS new 30 gray 2x2)
file(WRITE "${WORK}/four.bin" "abcd")
zeb_run(ARGS write 30 four.bin)
foreach(command "read;30;zeb-store/zeb_5_2_2_30_0_0_0.gray" "read;30;zeb-store/copy.bin"
                "export;30;zeb-store/zeb_5_2_2_30_0_0_0.gray" "export;30;./zeb-store/../zeb-store/out.pgm")
  zeb_refused(zeb-store ARGS ${command} RC 1
              ERR_MATCHES "is in the store '[^\n]*', which holds bitmap files only; write it elsewhere\n$")
endforeach()
zeb_run(ARGS rm 30)
