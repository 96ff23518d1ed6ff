#!/usr/bin/env bash
# stop_wine_servers.sh FOLDER: ends the Wine servers of the Wine prefixes
# under FOLDER (a build's server outlives its last program by a minute), so
# that nothing of Wine is left running there. Uses nothing but the shell and
# /proc, so that it adds no package to the command it follows.
folder=$(cd "$1" && pwd) || exit 1
for process in /proc/[0-9]*; do
  command=
  read -r -d '' command <"$process/cmdline" 2>/dev/null
  case ${command##*/} in
    wineserver*) ;;
    *) continue ;;
  esac
  while IFS= read -r -d '' variable; do
    case $variable in
      WINEPREFIX="$folder"/*) kill "${process#/proc/}" 2>/dev/null ;;
    esac
  done <"$process/environ" 2>/dev/null
done
exit 0
