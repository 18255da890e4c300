#!/usr/bin/env bash
# package.sh [--sign CERT.pfx [--timestamp URL]]: the release packages, made by CPack into
# build/packages/: VEDUDUZO-VERSION-linux-ARCH.tar.gz from the default preset (the build the tests
# run), VEDUDUZO-VERSION-win32.zip and -win64.zip with their MSI installers beside them from the
# Windows presets. Each preset is built first (nothing to do after tools/test.sh and
# tools/wine.sh). With --sign every PE file in the Windows packages and each MSI is signed with
# the certificate and key of CERT.pfx, whose password is in VEDUDUZO_SIGN_PASSWORD, timestamped by
# the server URL when given, and each signature verified (package/sign.sh); a certificate that
# cannot be used stops it before anything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: $0 [--sign CERT.pfx [--timestamp URL]]" >&2
  exit 2
}
cert= timestamp=
while (($#)); do
  case $1 in
    --sign) (($# > 1)) || usage; cert=$2; shift 2 ;;
    --timestamp) (($# > 1)) || usage; timestamp=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ -n $timestamp && -z $cert ]] && usage
bash tools/setup.sh wine
signing=()
if [[ -n $cert ]]; then
  bash package/sign.sh "$cert" "$timestamp"
  signing=(-D "VEDUDUZO_SIGN_CERTIFICATE=$(realpath "$cert")" -D "VEDUDUZO_SIGN_TIMESTAMP=$timestamp")
fi
folder=build/packages
rm -rf "$folder"
for preset in default win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  cpack --config "build/$preset/CPackConfig.cmake" -B "$folder" "${signing[@]}"
done
# CPack's staging folder is no package.
rm -rf "$folder/_CPack_Packages"
ls -l "$folder"
