#!/usr/bin/env bash
# Builds a Windows benchmark and runs it under Wine in a prefix of its own, with the stub and the
# test payload as a release ships them (stripped):
#   bash bench/wine_bench.sh TARGET [arguments...]
# runs TARGET.exe STUB PAYLOAD arguments... The i686 tree where this machine can run 32-bit
# code, the x86_64 tree otherwise.
set -euo pipefail
target=${1:?benchmark target}
shift
. "$(dirname "$0")/../scripts/lib.sh"
cd "$kestor_root"
bash scripts/setup.sh >/dev/null
kestor_runnable_tree
tree=$kestor_tree
kestor_build "$tree" "$target" kestor_stub
out=build/$tree/bench/release
mkdir -p "$out"
cmake --install "build/$tree" --component stub --prefix "$out" >/dev/null
"$kestor_mingw-strip" -o "$out/payload.exe" "$(kestor_test_payload "$tree")"
export KESTOR_WINE_DIR=$kestor_root/build/$tree/bench/wine KESTOR_WINE_LOADER=$kestor_loader
kestor_wine_session "$KESTOR_WINE_DIR" "$kestor_loader"
bash scripts/wine-run.sh "build/$tree/bench/$target.exe" "$kestor_root/$out/share/kestor/Kestor.exe" \
  "$kestor_root/$out/payload.exe" "$@"
