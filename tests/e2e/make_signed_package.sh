#!/usr/bin/env bash
# make_signed_package.sh WINE_RUN PACKER STUB PAYLOAD OUT_DIR
# Packs the stub with the payload and the sample's values, then signs the package with
# osslsigncode and a throw-away certificate, as a release does after packing:
# OUT_DIR/signed.exe; OUT_DIR/nested.exe, signed a second time (a nested SHA-1 signature); and
# OUT_DIR/resigned.exe, whose signature was replaced by a SHA-1 one.
# Then what an attacker makes of each without breaking its signature: a second archive, whose
# payload is the same program stored as Smuggled.exe with parameters of its own, put into the
# certificate table: OUT_DIR/signed-smuggled.exe and OUT_DIR/nested-smuggled.exe.
set -eu
run=$1 packer=$2 stub=$3 payload=$4 out=$5
mkdir -p "$out"
rm -f "$out"/*.exe "$out/key.pem" "$out/cert.pem"

"$run" "$packer" create -o "Z:$out/unsigned.exe" --stub "Z:$stub" \
  --file "installer32=Z:$payload" --name ZEMPOSetup.exe \
  --value 'executable32=%installer32%' \
  --value 'parameters=/V"USER_BRAND_NAME=\"Mirelund\" WEBINSTALLER=1"' \
  --value msilog=ON

sign="$(dirname "$0")/../../scripts/sign-package.sh"
bash "$sign" "$out/unsigned.exe" "$out/signed.exe"
bash "$sign" "$out/signed.exe" "$out/nested.exe" -nest -h sha1
bash "$sign" "$out/signed.exe" "$out/resigned.exe" -h sha1
for name in signed nested resigned; do
  [ "$(stat -c %s "$out/$name.exe")" -gt "$(stat -c %s "$out/unsigned.exe")" ]
done
for name in signed nested; do
  python3 "$(dirname "$0")/../support/smuggle_archive.py" "$out/$name.exe" "$payload" "$out/$name-smuggled.exe"
  # The attack is real only if the signature still holds.
  osslsigncode verify -CAfile "$out/cert.pem" -in "$out/$name-smuggled.exe" >"$out/$name-smuggled.verify" 2>&1 || {
    echo "osslsigncode no longer accepts $name-smuggled.exe:" >&2
    cat "$out/$name-smuggled.verify" >&2
    exit 1
  }
done
echo "signed packages: $out/{signed,nested,resigned}.exe, tampered: $out/{signed,nested}-smuggled.exe"
