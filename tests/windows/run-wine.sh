#!/usr/bin/env bash
# Runs a Windows console program under wine, headless, in the build's own
# 32-bit wine prefix. Usage: run-wine.sh PREFIX_DIR PROGRAM [ARGS...]
#   run-wine.sh PREFIX_DIR --setup   makes the prefix (once, before the tests)
#   run-wine.sh PREFIX_DIR --stop    ends the prefix's wineserver
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko download prompts, and no display: console programs only.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
case ${1:-} in
  --setup)
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
    ;;
  --stop) wineserver --kill 2>/dev/null || true ;;
  *) exec wine "$@" ;;
esac
