# A store spelled in ways that Windows and POSIX read differently: the tool
# either works on the one folder the system names, for its lock, its
# listing and every file, or refuses the store and changes nothing.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

file(WRITE "${WORK}/mine.bin" "MINE")
file(WRITE "${WORK}/othr.bin" "OTHR")
set(bitmap zeb_5_2_2_1_0_0_0.gray)
zeb_run(ARGS -q --store s new 1 gray 2x2)
zeb_run(ARGS --store s write 1 othr.bin)

# Folder names that end in a dot: Windows reads `s.` as `s` and refuses
# `...`; files in them cannot be reached through the file functions of
# either system, so the store is refused before anything is made, whether
# the folder exists or not.
file(MAKE_DIRECTORY "${WORK}/a/.../s" "${WORK}/x")
foreach(store "s." "a/.../s" "x/new.")
  if(store STREQUAL "x/new.")
    set(folder "new.")
  else()
    string(REGEX MATCH "[^/]*\\.$" folder "${store}")
    if(NOT folder)
      set(folder "...")
    endif()
  endif()
  if(store STREQUAL "s.")
    file(MAKE_DIRECTORY "${WORK}/s.")
  endif()
  foreach(command "new;1;gray;2x2" "write;1;mine.bin" "ls")
    list(GET command 0 name)
    zeb_refused(s ARGS --store ${store} ${command} RC 1
                ERR_MATCHES "^zeb ${name}: cannot use the store '${store}': the folder name '${folder}' ends in '.', which Windows drops\n$")
  endforeach()
endforeach()
file(GLOB made RELATIVE "${WORK}" "${WORK}/s./*" "${WORK}/s./.*" "${WORK}/a/.../s/*"
     "${WORK}/a/.../s/.*" "${WORK}/x/*")
if(made)
  zeb_fail("a refused store got files: ${made}")
endif()
file(READ "${WORK}/s/${bitmap}" kept)
if(NOT kept STREQUAL "OTHR")
  zeb_fail("s/${bitmap} holds '${kept}', not OTHR")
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
  if(NOT untouched STREQUAL "OTHR")
    zeb_fail("${other}/${bitmap} holds '${untouched}', not OTHR")
  endif()
endif()
