#!/usr/bin/env bash
# stop_wine.sh FOLDER: ends every process of the Wine prefixes under FOLDER,
# as `wineserver -k` would for each prefix: the server first, which saves
# the prefix's registry as it ends, then the services it started. Uses
# nothing but the shell and /proc, so that it adds no package to the command
# it follows.
folder=$(cd "$1" && pwd) || exit 1

# prefix_processes: the processes whose WINEPREFIX is under the folder.
prefix_processes() {
  local process variable
  for process in /proc/[0-9]*; do
    {
      while IFS= read -r -d '' variable; do
        case $variable in
          WINEPREFIX="$folder"/*)
            echo "${process#/proc/}"
            break
            ;;
        esac
      done <"$process/environ"
    } 2>/dev/null
  done
}

servers=()
for pid in $(prefix_processes); do
  command=
  { read -r -d '' command <"/proc/$pid/cmdline"; } 2>/dev/null
  case ${command##*/} in
    wineserver*) kill -TERM "$pid" 2>/dev/null && servers+=("$pid") ;;
  esac
done
# A server saves the registry before it ends; a few seconds at most.
for pid in "${servers[@]}"; do
  for _ in $(seq 100); do
    [ -d "/proc/$pid" ] || break
    sleep 0.1
  done
done
for pid in $(prefix_processes); do
  kill -KILL "$pid" 2>/dev/null
done
exit 0
