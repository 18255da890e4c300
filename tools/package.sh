#!/usr/bin/env bash
# The release packages, made by CPack into build/packages/: VEDUDUZO-VERSION-linux-ARCH.tar.gz
# from the default preset (the build the tests run), VEDUDUZO-VERSION-win32.zip and -win64.zip
# from the Windows presets. Each preset is built first (nothing to do after tools/test.sh and
# tools/wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh wine
folder=build/packages
rm -rf "$folder"
for preset in default win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  cpack --config "build/$preset/CPackConfig.cmake" -B "$folder"
done
# CPack's staging folder is no package.
rm -rf "$folder/_CPack_Packages"
ls -l "$folder"
