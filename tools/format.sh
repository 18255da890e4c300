#!/usr/bin/env bash
# Formats every C++ source of the tree (tracked or new, not ignored) with clang-format 14 and
# .clang-format. With --check it changes nothing, shows each line the formatter would change and
# fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
case ${1:-} in
  "") clang-format-14 -i "${sources[@]}" ;;
  --check) clang-format-14 --dry-run --Werror "${sources[@]}" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
