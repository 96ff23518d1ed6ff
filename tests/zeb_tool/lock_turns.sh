#!/bin/sh
# Runs beside `zeb write 1 input.fifo`, which holds the store's lock from
# the time it has the FIFO open until it has its input: a run told not to
# wait gives up at once; a reader that may wait says so and waits; twenty
# runs register bitmap 7, each with another size, and under two spellings
# of the store's folder. Then the writer gets its input and ends, and
# everyone else goes on. What each run left is summed up in files for the
# table's checks.
#
# Usage: lock_turns.sh marked|unmarked ZEB...
# marked: the reader's first line of standard error comes through
# wait.fifo, so it has come to the lock before the writer lets it go.
# (Under Wine a program's output is handed on only once it has ended, so
# no line of it can mark a point of the run: unmarked.)
# The runs started here must not hold the FIFO's writing end (3), or the
# writer would never see its input end.
mode=$1
shift
exec 3>input.fifo
ZEB_LOCK_WAIT=0 "$@" ls >giveup.out 2>giveup.err 3>&-
echo $? >giveup.rc
if [ "$mode" = marked ]; then
  (ZEB_LOCK_WAIT=600 "$@" read 1 waited.bin >/dev/null 2>wait.fifo
   echo $? >waited.rc) 3>&- &
  exec 4<wait.fifo
  read -r line <&4
  echo "$line" >waited.err
else
  (ZEB_LOCK_WAIT=600 "$@" read 1 waited.bin >/dev/null 2>waited.err
   echo $? >waited.rc) 3>&- &
fi
i=1
while [ $i -le 20 ]; do
  store=zeb-store
  if [ $((i % 2)) -eq 1 ]; then
    store=./zeb-store/
  fi
  (ZEB_LOCK_WAIT=600 "$@" --store $store new 7 gray ${i}x4 >new.$i.out 2>new.$i.err
   echo $? >new.$i.rc) 3>&- 4<&- &
  i=$((i + 1))
done
cat new.bin >&3
exec 3>&-
if [ "$mode" = marked ]; then
  cat <&4 >>waited.err
fi
wait
# The statuses of the twenty, counted; the last line of each refused one.
cat new.*.rc | sort | uniq -c | sed 's/^ *//' >new.rcs
i=1
while [ $i -le 20 ]; do
  if [ "$(cat new.$i.rc)" != 0 ]; then
    tail -n 1 new.$i.err
  fi
  i=$((i + 1))
done >refused.err
sevens=0
for name in zeb-store/zeb_5_*_4_7_0_0_0.gray; do
  if [ -e "$name" ]; then
    sevens=$((sevens + 1))
  fi
done
echo $sevens >sevens
