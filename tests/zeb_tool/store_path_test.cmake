# A store spelled in ways that Windows and POSIX read differently: the tool
# either works on the one folder the system names, for its lock, its
# listing and every file, or refuses the store and changes nothing.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

file(WRITE "${WORK}/mine.bin" "MINE")
file(WRITE "${WORK}/othr.bin" "OTHR")
set(bitmap zeb_5_2_2_1_0_0_0.gray)
zeb_run(ARGS -q --store s new 1 gray 2x2)
zeb_run(ARGS --store s write 1 othr.bin)

# Folder names that end in a dot. Windows reads `s.` as `s` and refuses
# `...`, for every call of the tool alike. On Linux the files in such a
# folder cannot be reached through the storage's file functions, so the
# store is refused before anything is made, whether the folder exists or
# not.
file(MAKE_DIRECTORY "${WORK}/s." "${WORK}/a/.../s" "${WORK}/x")
if(EMULATOR)
  zeb_refused(s ARGS --store s. new 1 gray 2x2 RC 1
              ERR_MATCHES "^zeb new: bitmap 1 exists already in the store 's.'\n$")
  zeb_run(ARGS --store s. write 1 mine.bin OUT "wrote 4 bytes to bitmap 1\n")
  set(expected MINE)
  zeb_refused(s ARGS --store a/.../s new 1 gray 2x2 RC 1
              ERR_MATCHES "^zeb new: cannot create the store 'a/.../s': ")
  zeb_refused(s ARGS --store a/.../s write 1 mine.bin RC 1
              ERR_MATCHES "^zeb write: no store at 'a/.../s' ")
else()
  foreach(case "s.|s." "a/.../s|..." "x/new.|new.")
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 store)
    list(GET parts 1 folder)
    foreach(command "new;1;gray;2x2" "write;1;mine.bin" "ls")
      list(GET command 0 name)
      zeb_refused(s ARGS --store ${store} ${command} RC 1
                  ERR_MATCHES "^zeb ${name}: cannot use the store '${store}': the folder name '${folder}' ends in '.', which Windows drops\n$")
    endforeach()
  endforeach()
  set(expected OTHR)
endif()
file(GLOB made RELATIVE "${WORK}" "${WORK}/s./*" "${WORK}/s./.*" "${WORK}/a/.../s/*"
     "${WORK}/a/.../s/.*" "${WORK}/x/*")
if(made)
  zeb_fail("a refused store got files: ${made}")
endif()
file(READ "${WORK}/s/${bitmap}" kept)
if(NOT kept STREQUAL expected)
  zeb_fail("s/${bitmap} holds '${kept}', not ${expected}")
endif()

# `..` after a link: POSIX goes to the parent of the link's target, Windows
# takes the link's name out of the text. Each reads it its own way, and the
# lock, the listing and the file all follow that one reading.
if(EMULATOR)
  set(named s)
  set(other real/s)
else()
  set(named real/s)
  set(other s)
endif()
file(MAKE_DIRECTORY "${WORK}/real/inner" "${WORK}/real/s")
file(CREATE_LINK "${WORK}/real/inner" "${WORK}/link" SYMBOLIC)
if(EMULATOR)
  # Bitmap 1 is in `s` already.
  zeb_refused(s ARGS --store link/../s new 1 gray 2x2 RC 1
              ERR_MATCHES "^zeb new: bitmap 1 exists already in the store 'link/../s'\n$")
else()
  zeb_run(ARGS -q --store link/../s new 1 gray 2x2)
  if(NOT EXISTS "${WORK}/real/s/.zeb-lock")
    zeb_fail("the store lock is not in real/s")
  endif()
endif()
zeb_run(ARGS --store link/../s write 1 mine.bin OUT "wrote 4 bytes to bitmap 1\n")
zeb_run(ARGS --store link/../s ls OUT_MATCHES "\n +1 +3 gray +2 +2 .* 4 +complete\n")
file(READ "${WORK}/${named}/${bitmap}" written)
if(NOT written STREQUAL "MINE")
  zeb_fail("${named}/${bitmap} holds '${written}', not MINE")
endif()
if(EMULATOR)
  if(EXISTS "${WORK}/${other}/${bitmap}")
    zeb_fail("${other}/${bitmap} was made")
  endif()
else()
  file(READ "${WORK}/${other}/${bitmap}" untouched)
  if(NOT untouched STREQUAL expected)
    zeb_fail("${other}/${bitmap} holds '${untouched}', not ${expected}")
  endif()
endif()
