#!/bin/bash
# Runs a command that starts several Windows programs (a script test) while holding one Wine
# slot, so they share one prefix and display and no other test uses them meanwhile.
#   with-wine-slot.sh <wine root> command args...
root="$1"
shift
if [ -n "$VELMORAN_HELD_SLOT" ] || ! ls "$root"/slot-*.display >/dev/null 2>&1; then
  exec "$@"
fi
while :; do
  for d in "$root"/slot-*.display; do
    n="${d##*/slot-}"; n="${n%.display}"
    exec {lock}>"$root/slot-$n.lock"
    if flock -n "$lock"; then
      export VELMORAN_HELD_SLOT="$n"
      export WINEPREFIX="$root/slot-$n"
      export DISPLAY="$(cat "$d")"
      "$@" {lock}>&-
      rc=$?
      "$(dirname "$0")/slot-cleanup.sh" "$n" "$root/leftovers.log" "$*" $$ {lock}>&-
      exit $rc
    fi
    exec {lock}>&-
  done
  sleep 0.2
done
