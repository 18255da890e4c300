#!/usr/bin/env bash
# signing_run.sh FOLDER CPACK BUILD NAME: the build's packages (NAME.zip and NAME.msi) made by
# cpack with a throwaway certificate: every PE file in the zip and the MSI carry a signature that
# verifies against that certificate; made without one, none is signed. A certificate that cannot
# be read, is no PKCS#12 file or whose password is wrong: one line naming the cause, a non-zero
# exit, and no package made.
set -uo pipefail
folder=$1 cpack=$2 build=$3 name=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
sign=$here/../../package/sign.sh
rm -rf "$folder"
mkdir -p "$folder"
export VEDUDUZO_SIGN_PASSWORD=throwaway-$RANDOM$RANDOM
bash "$here/../../tools/throwaway_certificate.sh" "$folder/throwaway.pfx" || { echo "FAIL: no certificate made" >&2; exit 1; }
authority=$folder/throwaway.pem

# made CERT OUT: cpack into OUT, signing with CERT unless it is empty; its output in $folder/said.
made() {
  local signing=()
  [[ -n $1 ]] && signing=(-D "VEDUDUZO_SIGN_CERTIFICATE=$1")
  "$cpack" --config "$build/CPackConfig.cmake" -B "$2" "${signing[@]}" >"$folder/said" 2>&1
}
# signed FILE: its signature verifies against the throwaway certificate.
signed() { osslsigncode verify -CAfile "$authority" -in "$1" >/dev/null 2>&1; }

made "$folder/throwaway.pfx" "$folder/signed" || fail "cpack does not sign: $(cat "$folder/said")"
mkdir "$folder/unpacked"
(cd "$folder/unpacked" && cmake -E tar xf "$folder/signed/$name.zip")
programs=$(find "$folder/unpacked" -name '*.exe' -o -name '*.DLL')
(($(wc -l <<<"$programs") == 5)) || fail "the zip does not hold the five PE files: $programs"
for file in $programs "$folder/signed/$name.msi"; do
  signed "$file" || fail "${file##*/} has no signature that verifies"
done

made "" "$folder/plain" || fail "cpack without a certificate failed: $(cat "$folder/said")"
(cd "$folder/plain" && cmake -E tar xf "$name.zip")
for file in "$folder/plain/$name/apo-endpoint.exe" "$folder/plain/$name.msi"; do
  signed "$file" && fail "${file##*/} is signed without a certificate"
done

# Bad certificates, each checked up front as tools/package.sh does, then given to cpack.
printf 'no certificate\n' >"$folder/not-a-certificate.pfx"
while IFS='|' read -r cert password cause; do
  VEDUDUZO_SIGN_PASSWORD=$password fails_with_one_line 1 "sign: " "$cause" bash "$sign" "$cert" ""
  VEDUDUZO_SIGN_PASSWORD=$password made "$cert" "$folder/bad" && fail "cpack signed with $cert ($cause)"
  tr -s " \n" " " <"$folder/said" | grep -q "$cause" || fail "cpack with $cert does not say '$cause': $(cat "$folder/said")"
  [[ -n $(find "$folder/bad" -maxdepth 1 -name "$name.*" 2>/dev/null) ]] && fail "cpack with $cert made a package"
done <<END
$folder/missing.pfx|$VEDUDUZO_SIGN_PASSWORD|cannot read the certificate
$folder/not-a-certificate.pfx|$VEDUDUZO_SIGN_PASSWORD|is not a PKCS#12 file
$folder/throwaway.pfx|wrong-password|does not open
END

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "signing: every case passed"
