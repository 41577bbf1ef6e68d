#!/usr/bin/env bash
#   tools/run_under_wine.sh WINE PROGRAM.exe [ARGUMENT...]
# What CTest starts each Windows test through: WINE runs the program as the tester or, when
# QV_WINE_USER names a user id and the tester is root, as that user (its group the same id,
# no other groups), in a WINEPREFIX that must then belong to that user.
set -euo pipefail
wine=$1
shift
if [ -n "${QV_WINE_USER:-}" ] && [ "$(id -u)" -eq 0 ]; then
  exec setpriv --reuid="$QV_WINE_USER" --regid="$QV_WINE_USER" --clear-groups -- "$wine" "$@"
fi
exec "$wine" "$@"
