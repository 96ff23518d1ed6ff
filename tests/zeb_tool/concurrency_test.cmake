# Many zeb runs on one store at once: the runs that change it take turns
# under the store's lock, a run that waits says so, one that gives up says
# why and changes nothing, and a reader sees the store before a change or
# after it. The runs are held at a known point by a writer that keeps the
# lock while it waits for its input on a FIFO; nothing waits on time.
include(${CMAKE_CURRENT_LIST_DIR}/zeb_tool_lib.cmake)

set(run "${EMULATOR} '${ZEB}'")
zeb_run(ARGS new 1 gray 2x2)
file(WRITE "${WORK}/old.bin" "oldd")
file(WRITE "${WORK}/new.bin" "news")
zeb_run(ARGS write 1 old.bin)
execute_process(COMMAND mkfifo "${WORK}/input.fifo" "${WORK}/wait.fifo" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  zeb_fail("cannot make the FIFOs")
endif()

# While `write 1` holds the lock (it has the FIFO open, so it has the lock):
#  - a run told not to wait gives up at once;
#  - a reader that may wait says so (its first line of standard error comes
#    through a FIFO) and waits;
#  - twenty runs register bitmap 7, each with another size, and under two
#    spellings of the store's folder.
# Then the writer gets its input and ends, and everyone else goes on. (The
# script has no ";": CMake would cut it there. The runs started from it
# must not hold the FIFO's writing end, or the writer would never see its
# input end.)
if(EMULATOR)
  # wine-run hands a program's output on only once the program has ended,
  # so no line of it can mark a point of the run: the reader may or may not
  # have come to the lock before the writer let it go.
  set(wait_err "waited.err")
  set(wait_sync "")
  set(wait_rest "")
else()
  set(wait_err "wait.fifo")
  set(wait_sync "exec 4<wait.fifo\nread -r line <&4\necho \"$line\" >waited.err")
  set(wait_rest "cat <&4 >>waited.err")
endif()
set(script "
exec 3>input.fifo
ZEB_LOCK_WAIT=0 ${run} ls >giveup.out 2>giveup.err 3>&-
echo $? >giveup.rc
(ZEB_LOCK_WAIT=600 ${run} read 1 waited.bin >/dev/null 2>${wait_err}
 echo $? >waited.rc) 3>&- &
${wait_sync}
i=1
while [ $i -le 20 ]
do
  store=zeb-store
  if [ $((i % 2)) -eq 1 ]
  then store=./zeb-store/
  fi
  (ZEB_LOCK_WAIT=600 ${run} --store $store new 7 gray \${i}x4 >new.$i.out 2>new.$i.err
   echo $? >new.$i.rc) 3>&- 4<&- &
  i=$((i + 1))
done
cat new.bin >&3
exec 3>&-
${wait_rest}
wait
")
zeb_run(ARGS write 1 input.fifo ALONGSIDE "${script}" OUT "wrote 4 bytes to bitmap 1\n")

# Gave up at once, changing nothing, and said why.
file(READ "${WORK}/giveup.rc" rc)
file(READ "${WORK}/giveup.err" err)
string(REPLACE "\r\n" "\n" err "${err}")
if(NOT rc STREQUAL "1\n" OR NOT err MATCHES
   "^zeb: waiting for another zeb run to finish with the store 'zeb-store' \\(giving up after 0 s\\)\nzeb ls: gave up waiting: another zeb run kept the store 'zeb-store' busy for 0 s; nothing was done \\(ZEB_LOCK_WAIT sets the seconds to wait\\)\n$")
  zeb_fail("the run that would not wait: status ${rc}, stderr:\n${err}")
endif()

# Waited, said so first, and then read the store as the writer left it.
file(READ "${WORK}/waited.rc" rc)
file(READ "${WORK}/waited.err" err)
string(REPLACE "\r\n" "\n" err "${err}")
set(waiting "zeb: waiting for another zeb run to finish with the store 'zeb-store' (giving up after 600 s)\n")
if(NOT rc STREQUAL "0\n" OR NOT (err STREQUAL waiting OR (EMULATOR AND err STREQUAL "")))
  zeb_fail("the run that waited: status ${rc}, stderr:\n${err}")
endif()
zeb_expect_same(new.bin waited.bin)

# Exactly one of the twenty registered bitmap 7; each other one was refused
# because bitmap 7 was there.
set(registered 0)
foreach(i RANGE 1 20)
  file(READ "${WORK}/new.${i}.rc" rc)
  file(READ "${WORK}/new.${i}.err" err)
  string(REPLACE "\r\n" "\n" err "${err}")
  if(rc STREQUAL "0\n")
    math(EXPR registered "${registered} + 1")
  elseif(NOT rc STREQUAL "1\n" OR NOT err MATCHES "zeb new: bitmap 7 exists already in the store '[^\n]*'\n$")
    zeb_fail("run ${i} of new: status ${rc}, stderr:\n${err}")
  endif()
endforeach()
file(GLOB sevens RELATIVE "${WORK}/zeb-store" "${WORK}/zeb-store/zeb_5_*_4_7_0_0_0.gray")
list(LENGTH sevens files)
if(NOT registered EQUAL 1 OR NOT files EQUAL 1)
  zeb_fail("bitmap 7 registered by ${registered} runs, in ${files} files: ${sevens}")
endif()
zeb_run(ARGS check OUT "2 files: 2 bitmap files recovered, 0 other\n")
zeb_run(ARGS rm 7 OUT "removed bitmap 7\n")
zeb_run(ARGS info 7 RC 1 ERR_MATCHES "^zeb info: no bitmap 7 in the store")

# A value that is not a number of seconds is refused before anything else.
set(ENV{ZEB_LOCK_WAIT} "soon")
zeb_refused(zeb-store ARGS write 1 old.bin RC 1
            ERR_MATCHES "^zeb write: ZEB_LOCK_WAIT is 'soon'; it takes the seconds to wait for the store, 0 to 86400\n$")
unset(ENV{ZEB_LOCK_WAIT})
