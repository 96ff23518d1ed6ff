# The store's folder under every spelling that names it: the tool finds the
# same store, and refuses to write output into it, however the path is
# written.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

zeb_run(ARGS new 1 gray 2x2)
zeb_run(ARGS new 2 gray 2x2)
file(WRITE "${WORK}/four.bin" "abcd")
zeb_run(ARGS write 1 four.bin)
zeb_run(ARGS write 2 four.bin)
set(file2 zeb_5_2_2_2_0_0_0.gray)
file(MAKE_DIRECTORY "${WORK}/folder")
file(CREATE_LINK zeb-store "${WORK}/store-link" SYMBOLIC)
file(CREATE_LINK zeb-store/${file2} "${WORK}/file-link.bin" SYMBOLIC)
file(CREATE_LINK "${WORK}/zeb-store/${file2}" "${WORK}/hard.bin")

# Spellings of a file in the store, as output paths. Each entry names the
# builds it holds on ("all", "linux", "windows").
set(spellings
  "all|zeb-store/out.bin"
  "all|zeb-store/${file2}"
  "all|./zeb-store/out.bin"
  "all|zeb-store//out.bin"
  "all|zeb-store/./out.bin"
  "all|folder/../zeb-store/out.bin"
  "all|${WORK}/zeb-store/out.bin"
  "all|store-link/out.bin"
  "all|store-link/${file2}"
  "all|file-link.bin"
  "all|hard.bin"
  "windows|ZEB-STORE/out.bin"
  "windows|Zeb-Store\\\\out.bin"
  "windows|zeb-store\\\\${file2}"
  "windows|.\\\\ZEB-store\\\\OUT.BIN"
  "windows|zeb-store\\\\missing\\\\..\\\\out.bin"
  "windows|zeb-store\\\\\\\\out.bin"
  "windows|ZEB-STORE\\\\ZEB_5_2_2_2_0_0_0.GRAY")
if(EMULATOR)
  set(build windows)
else()
  set(build linux)
  # A link to a name in the store that does not exist yet: writing through
  # it would create the file there. (Wine does not show links as links.)
  file(CREATE_LINK zeb-store/new.bin "${WORK}/dangling-link.bin" SYMBOLIC)
  list(APPEND spellings "linux|dangling-link.bin")
endif()
foreach(entry IN LISTS spellings)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 builds)
  list(GET parts 1 spelling)
  if(NOT builds STREQUAL "all" AND NOT builds STREQUAL build)
    continue()
  endif()
  foreach(command "read;2" "export;2")
    list(GET command 0 name)
    zeb_refused(zeb-store ARGS ${command} "${spelling}" RC 1
                ERR_MATCHES "^zeb ${name}: '[^\n]*' is in the store 'zeb-store', which holds bitmap files only; write it elsewhere\n$")
  endforeach()
endforeach()
zeb_expect_same(four.bin zeb-store/${file2})

# Spellings of the store itself: each opens the same store, and output into
# it is refused under another spelling.
set(stores "./zeb-store" "zeb-store/" "zeb-store//" "./zeb-store/." "folder/../zeb-store"
           "${WORK}/zeb-store" "store-link" "store-link/")
if(EMULATOR)
  list(APPEND stores "ZEB-STORE" "Zeb-Store\\\\." ".\\\\zeb-store")
endif()
foreach(store IN LISTS stores)
  zeb_run(ARGS --store "${store}" ls OUT_MATCHES "\n 2  3 gray[^\n]+complete\n$")
  zeb_refused(zeb-store ARGS --store "${store}" read 1 zeb-store/out.bin RC 1
              ERR_MATCHES "is in the store '[^\n]*', which holds bitmap files only")
endforeach()

# Near misses are not the store.
file(MAKE_DIRECTORY "${WORK}/zeb-store-2")
foreach(path "zeb-store-2/out.bin" "folder/out.bin" "zeb-store.bin")
  zeb_run(ARGS read 1 "${path}" OUT "read 4 bytes of bitmap 1 into ${path}\n")
  zeb_expect_same(four.bin "${path}")
endforeach()
