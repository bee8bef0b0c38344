#!/bin/bash
# Makes the template Wine prefix once: Windows 10, "Segoe UI" drawn with DejaVu Sans,
# no Mono/Gecko installers, no crash debugger.
set -euo pipefail
prefix="$1"
stamp="$prefix/.velmoran-ready"
[ -f "$stamp" ] && exit 0
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX="$prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
for attempt in 1 2 3; do
  if wineboot -i >"$prefix.boot.log" 2>&1 && wineserver -w; then break; fi
  echo "wine-prefix: wineboot failed (attempt $attempt), see $prefix.boot.log" >&2
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  if [ "$attempt" = 3 ]; then
    # CI shows only this output: say why, since a full disk looks like any other failure.
    echo "wine-prefix: the end of the boot log:" >&2
    tail -n 15 "$prefix.boot.log" >&2
    echo "wine-prefix: free space where the prefix goes (a prefix takes about 700 MB):" >&2
    df -h "$(dirname "$prefix")" >&2
    exit 1
  fi
done
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI Variable Text' /d 'DejaVu Sans' /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$stamp"
