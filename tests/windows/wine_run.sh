#!/usr/bin/env bash
# wine_run.sh PREFIX ARCH PROGRAM [ARGS...]: runs a Windows program of the build in the prefix.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
shift 2
source "$(dirname "$0")/wine_env.sh"
exec "$wine_loader" "$@"
