#!/usr/bin/env bash
# The Windows build of kestor-pack, under Wine, as it sits in its tree: --version reports the
# tree's stripped stub (<tree>/share/kestor/Kestor.exe, where an installation has it) with the
# SHA-256 that Windows' CNG computes, and create without --stub packs that stub.
#
# default_stub_test.sh KESTOR_PACK_EXE VERSION WINE_RUN WORK_DIR
set -euo pipefail
pack_exe=$1 version=$2 wine_run=$3 work=$4

fail() { echo "FAIL: $*" >&2; exit 1; }
stub=$(realpath "$(dirname "$pack_exe")/../share/kestor/Kestor.exe")
[ -f "$stub" ] || fail "the tree has no stripped stub at $stub"
rm -rf "$work"
mkdir -p "$work"

# Console output from Windows ends its lines with CR LF.
out=$("$wine_run" "$pack_exe" --version | tr -d '\r') || fail "kestor-pack.exe --version failed"
expected="kestor-pack $version
stub: Z:${stub//\//\\}
stub size: $(stat -c %s "$stub") bytes
stub SHA-256: $(sha256sum "$stub" | cut -d' ' -f1)"
[ "$out" = "$expected" ] || fail "--version printed:"$'\n'"$out"$'\n'"instead of:"$'\n'"$expected"

printf 'payload' >"$work/payload.bin"
"$wine_run" "$pack_exe" create -o "Z:$work/package.exe" --file "installer32=Z:$work/payload.bin" \
  --value "executable32=%installer32%" >/dev/null ||
  fail "create without --stub failed"
cmp -s -n "$(stat -c %s "$stub")" "$stub" "$work/package.exe" || fail "the package does not begin with the tree's stub"
echo "kestor-pack.exe packs $stub by default"
