#!/bin/bash
# Runs a command that starts several Windows programs while it holds one Wine slot, taken the
# way wine-run.sh takes one (build/wine/slot-N with slot-N.display, locked with flock on
# slot-N.lock). The command sees WINEPREFIX, DISPLAY and VELMORAN_HELD_SLOT, so wine-run.sh
# inside it uses the same slot.
#   with-wine-slot.sh WINE_ROOT COMMAND [ARGS...]
set -u
root="$1"
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"

if ls "$root"/slot-*.display >/dev/null 2>&1; then
  while :; do
    for d in "$root"/slot-*.display; do
      n="${d##*/slot-}"; n="${n%.display}"
      exec {lock}>"$root/slot-$n.lock"
      if flock -n "$lock"; then
        export VELMORAN_HELD_SLOT="$n"
        export WINEPREFIX="$root/slot-$n"
        export DISPLAY="$(cat "$d")"
        # The lock stays with this shell only: a program the command leaves behind must not hold the slot.
        "$@" {lock}>&-
        exit $?
      fi
      exec {lock}>&-
    done
    sleep 0.2
  done
fi

# No slots (ctest run by hand): the template prefix and whatever display there is.
export WINEPREFIX="$root/template"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
fi
exec "$@"
