#!/usr/bin/env bash
# sign.sh CERT.pfx TIMESTAMP_URL [FILE...]: each FILE, a PE file or an MSI package, signed in place
# with osslsigncode (Authenticode, SHA-256) by the certificate and key in CERT.pfx, whose password
# is in the environment's VEDUDUZO_SIGN_PASSWORD (never on a command line), and timestamped by
# TIMESTAMP_URL unless it is empty; then each signature verified against the certificate's own
# chain and the system's authorities. Without FILE only the certificate is checked. A failure is
# one line naming the cause, and the file it concerns is left as it was.
set -euo pipefail
cert=$1 timestamp=$2
shift 2
die() {
  echo "sign: $*" >&2
  exit 1
}
[[ -f $cert && -r $cert ]] || die "cannot read the certificate $cert"
password() { printf '%s' "${VEDUDUZO_SIGN_PASSWORD:-}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The trust for the verification: the chain the certificate file holds, then the system's roots.
openssl pkcs12 -in "$cert" -nokeys -passin fd:3 -out "$work/chain.pem" 3< <(password) 2>"$work/said" || {
  grep -qi "mac verify\|invalid password" "$work/said" && die "the password in VEDUDUZO_SIGN_PASSWORD does not open $cert"
  die "$cert is not a PKCS#12 file of a certificate and its key: $(head -1 "$work/said")"
}
cat /etc/ssl/certs/ca-certificates.crt >>"$work/chain.pem" 2>/dev/null || true
stamp=()
[[ -n $timestamp ]] && stamp=(-ts "$timestamp")
for file in "$@"; do
  osslsigncode sign -pkcs12 "$cert" -readpass <(password) -h sha256 -n VEDUDUZO "${stamp[@]}" \
    -in "$file" -out "$work/signed" >"$work/said" 2>&1 ||
    die "cannot sign $file: $(grep -v '^Failed$' "$work/said" | head -1)"
  osslsigncode verify -CAfile "$work/chain.pem" -in "$work/signed" >"$work/said" 2>&1 ||
    die "the signature of $file does not verify: $(grep -i -m1 'error\|fail' "$work/said")"
  mv "$work/signed" "$file"
done
