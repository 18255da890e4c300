#!/usr/bin/env bash
# wine_prefix.sh create|stop PREFIX ARCH: a fresh prefix for one run of the suite, or the end of
# its wineserver.
set -euo pipefail
WINE_PREFIX_DIR=$2 WINE_ARCH=$3
source "$(dirname "$0")/wine_env.sh"
case $1 in
  create)
    wineserver -k 2>/dev/null || true
    wineserver -w
    rm -rf "$WINE_PREFIX_DIR"
    wineboot -i
    wineserver -w
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
