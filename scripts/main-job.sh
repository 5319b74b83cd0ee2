#!/usr/bin/env bash
# The main job: set-up, build, pack a demo package like the sample of the archive format (three
# values, a demo payload stored as ZEMPOSetup.exe, an Authenticode signature after the tail), run
# it under Wine and show what the payload received, the log lines and the exit code.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$kestor_root"
bash scripts/setup.sh

echo "== building the packer (native) and the product (win32, i686)"
kestor_build native kestor-pack
kestor_build win32 kestor_stub kestor_test_payload
file build/win32/share/kestor/Kestor.exe

kestor_runnable_tree
tree=$kestor_tree
if [ "$tree" = win64 ]; then
  kestor_build win64 kestor_stub kestor_test_payload
fi
payload=$(kestor_test_payload "$tree")

demo=build/demo
rm -rf "$demo/out"; mkdir -p "$demo/out"
# The stub as shipped, without debugging information.
stub=build/$tree/share/kestor/Kestor.exe
echo
echo "== packing $demo/out/TovrelinSetup.exe"
build/native/tools/kestor-pack create -o "$demo/out/unsigned.exe" --stub "$stub" \
  --file installer32="$payload" --name ZEMPOSetup.exe \
  --value 'executable32=%installer32%' \
  --value 'parameters=/V"USER_BRAND_NAME=\"Mirelund\" WEBINSTALLER=1"' \
  --value msilog=ON

# Signing appends its certificate table after the archive, as a release would.
bash scripts/sign-package.sh "$demo/out/unsigned.exe" "$demo/out/TovrelinSetup.exe"
build/native/tools/kestor-pack list "$demo/out/TovrelinSetup.exe"

echo
echo "== running it under Wine"
kestor_wine_session "$kestor_root/$demo/wine" "$kestor_loader"
unset DISPLAY  # no display needed: the run shows no message box when all goes well
report_unix=$kestor_root/$demo/out/payload-report.txt
export KESTOR_PAYLOAD_REPORT="Z:${report_unix//\//\\}"
export KESTOR_PAYLOAD_EXIT=42
set +e
"$kestor_loader" "$demo/out/TovrelinSetup.exe" /qn /vDEMO=1
code=$?
set -e

echo "exit code: $code (the payload was asked for 42; Wine's status keeps 8 bits)"
echo
echo "== what the payload received"
if [ -f "$report_unix" ]; then
  # The report holds each field as "<name> <length>\n<bytes>\n".
  awk 'NR % 2 == 1 { name = $1 } NR % 2 == 0 { printf "%-18s %s\n", name ":", $0 }' "$report_unix"
else
  echo "(no report: the payload did not run)"
fi
echo
echo "== log lines"
log=$(find "$WINEPREFIX/drive_c" -name Kestor.log.txt 2>/dev/null | head -n 1)
if [ -n "$log" ]; then tail -n 5 "$log"; else echo "(no log file found)"; fi
echo
leftover=$(find "$(dirname "${log:-/nonexistent}")" -maxdepth 1 -name 'TVN*' 2>/dev/null | wc -l)
echo "work directories left behind: $leftover"
[ "$code" -eq 42 ]
