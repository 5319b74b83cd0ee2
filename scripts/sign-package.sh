#!/usr/bin/env bash
# Signs a package as a release does after packing, with a throw-away code-signing certificate
# (made in the output's folder as cert.pem and key.pem when not there yet):
#   sign-package.sh IN OUT [osslsigncode sign options...]
# Further options go to osslsigncode, e.g. -nest -h sha1 to add a nested SHA-1 signature.
set -euo pipefail
in=$1 out=$2
shift 2
dir=$(dirname "$out")
if [ ! -f "$dir/cert.pem" ] || [ ! -f "$dir/key.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kestor test signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1
fi
osslsigncode sign -certs "$dir/cert.pem" -key "$dir/key.pem" -n "Tovrelin" "$@" -in "$in" -out "$out" >/dev/null
