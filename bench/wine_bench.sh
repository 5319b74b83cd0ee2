#!/usr/bin/env bash
# Builds a Windows benchmark and runs it under Wine in a prefix of its own, with the stub and the
# test payload as a release ships them (stripped):
#   bash bench/wine_bench.sh TARGET [arguments...]
# runs TARGET.exe STUB PAYLOAD arguments... The i686 tree where this machine can run 32-bit
# code, the x86_64 tree otherwise.
set -euo pipefail
target=${1:?benchmark target}
shift
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh >/dev/null
. scripts/windows-tree.sh
tree=$kestor_tree loader=$kestor_loader strip=$kestor_strip
cmake --preset "$tree" >/dev/null
cmake --build --preset "$tree" -j"$(nproc)" --target "$target" kestor_stub
out=build/$tree/bench/release
mkdir -p "$out"
cmake --install "build/$tree" --component stub --prefix "$out" >/dev/null
"$strip" -o "$out/payload.exe" "$(find "build/$tree/tests/support" -name kestor_test_payload.exe | head -n 1)"
export KESTOR_WINE_DIR=$root/build/$tree/bench/wine KESTOR_WINE_LOADER=$loader
bash cmake/wine-env.sh start "$KESTOR_WINE_DIR" "$loader" >/dev/null
trap 'bash cmake/wine-env.sh stop "$KESTOR_WINE_DIR" "$loader" >/dev/null' EXIT
bash cmake/wine-run.sh "build/$tree/bench/$target.exe" "$root/$out/share/kestor/Kestor.exe" "$root/$out/payload.exe" "$@"
