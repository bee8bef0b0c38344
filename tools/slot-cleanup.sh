#!/bin/bash
# Ends what a test left running in its Wine slot: every process that carries the slot's
# VELMORAN_HELD_SLOT and the slot's prefix (other build trees number their slots alike), except
# Wine's own services (they serve the next test) and the caller.
# A program left behind would otherwise keep drawing and slow every later test in the slot.
#   slot-cleanup.sh <slot number> <log file> <test name> <pid to keep>...
slot="$1"; log="$2"; name="$3"; shift 3
keep=" $* $$ "
prefix="WINEPREFIX=$(dirname "$log")/slot-$slot"
for env in $(grep -lzx "VELMORAN_HELD_SLOT=$slot" /proc/[0-9]*/environ 2>/dev/null); do
  grep -qzx -- "$prefix" "$env" 2>/dev/null || continue
  p="${env%/environ}"
  pid="${p#/proc/}"
  case "$keep" in *" $pid "*) continue ;; esac
  cmd="$( { tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null )"
  case "$cmd" in
    *wineserver*|*'\services.exe'*|*'\explorer.exe'*|*'\winedevice.exe'*|*'\plugplay.exe'*|*'\svchost.exe'*|*'\rpcss.exe'*|*'\conhost.exe'*) continue ;;
    *.exe*|*.EXE*) ;;
    *) continue ;;
  esac
  echo "$name: left running: $cmd" >>"$log"
  kill -9 "$pid" 2>/dev/null
done
exit 0
