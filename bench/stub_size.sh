#!/usr/bin/env bash
# The size of Kestor.exe as built and as shipped (stripped), its sections, what each library
# brings (from the linker's map), and what the settings record's serializers (Boost.Serialization)
# cost, from a stub built without them:
#   bash bench/stub_size.sh [win32|win64]
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"
cd "$kestor_root"
tree=${1:-win32}
kestor_use_tree "$tree" || { echo "usage: bash bench/stub_size.sh [win32|win64]" >&2; exit 2; }
bash scripts/setup.sh >/dev/null
kestor_build "$tree" Kestor kestor_without_records >/dev/null
out=build/$tree/bench/size
mkdir -p "$out"
"$kestor_mingw-strip" -o "$out/Kestor.exe" "build/$tree/installer/Kestor.exe"
"$kestor_mingw-strip" -o "$out/without_records.exe" "build/$tree/bench/kestor_without_records.exe"

size_of() { stat -c %s "$1"; }
full=$(size_of "$out/Kestor.exe")
bare=$(size_of "$out/without_records.exe")
printf '%-40s %9s bytes\n' "Kestor.exe as built ($tree):" "$(size_of "build/$tree/installer/Kestor.exe")"
printf '%-40s %9s bytes\n' "Kestor.exe stripped:" "$full"
printf '%-40s %9s bytes\n' "stripped, without the serializers:" "$bare"
printf '%-40s %9s bytes (%s%%)\n' "the serializers cost:" "$((full - bare))" "$((100 * (full - bare) / full))"
echo
echo "sections of the stripped Kestor.exe:"
"$kestor_mingw-objdump" -h "$out/Kestor.exe" | while read -r _ name hex _; do
  if [[ $name == .* ]]; then printf '  %-8s %8d bytes\n' "$name" "$((16#$hex))"; fi
done
echo
echo "by library, from the linker's map (bytes of the stripped image's sections):"
awk -f bench/map_by_library.awk "build/$tree/installer/Kestor.exe.map"
