# shellcheck shell=bash
# zeb_debian_root <folder> <mmdebstrap option...>: makes a minimal Debian
# bookworm root (variant minbase) in <folder> with mmdebstrap, from this
# machine's apt sources (its mirror) alone. A mirror that serves a snapshot
# has Release files past their Valid-Until date; the root accepts them when
# this machine's apt does. Sourced by the scripts that need a fresh root.
zeb_debian_root() {
  local folder=$1 file option value
  shift
  local mirrors=() aptopts=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -qvE '^[[:space:]]*(#|$)' "$file" && mirrors+=("$file")
  done
  if [ "${#mirrors[@]}" -eq 0 ]; then
    echo "error: this machine's apt has no sources" >&2
    return 1
  fi
  for option in Acquire::Check-Valid-Until Acquire::Check-Date; do
    value=$(apt-config dump "$option" | sed -n "s/^$option \"\\(.*\\)\";$/\\1/p")
    [ -n "$value" ] && aptopts+=(--aptopt="$option \"$value\"")
  done
  echo "mirrors: ${mirrors[*]}"
  mmdebstrap --variant=minbase "$@" "${aptopts[@]}" bookworm "$folder" "${mirrors[@]}"
}
