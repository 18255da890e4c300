#!/usr/bin/env bash
# throwaway_certificate.sh OUT.pfx: a self-signed code-signing certificate and its key, valid for
# two days, in OUT.pfx under the password in VEDUDUZO_SIGN_PASSWORD: what CI and the tests sign
# with, trusted by nothing but themselves. Its certificate alone goes to OUT.pem, the one
# authority that verifies what it signed.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=VEDUDUZO throwaway signing" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "${out%.pfx}.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "${out%.pfx}.pem" -out "$out" \
  -passout env:VEDUDUZO_SIGN_PASSWORD
