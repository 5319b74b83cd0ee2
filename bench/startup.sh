#!/usr/bin/env bash
# Builds and runs the start-up benchmark under Wine in a prefix of its own:
#   bash bench/startup.sh [runs]
# The i686 tree where this machine can run 32-bit code, the x86_64 tree otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh >/dev/null
. scripts/windows-tree.sh
tree=$kestor_tree loader=$kestor_loader strip=$kestor_strip
cmake --preset "$tree" >/dev/null
cmake --build --preset "$tree" -j"$(nproc)" --target startup_bench kestor_stub
# Stub and payload as a release ships them: without debugging information.
out=build/$tree/bench/release
mkdir -p "$out"
cmake --install "build/$tree" --component stub --prefix "$out" >/dev/null
"$strip" -o "$out/payload.exe" "$(find "build/$tree/tests/support" -name kestor_test_payload.exe | head -n 1)"
export KESTOR_WINE_DIR=$root/build/$tree/bench/wine KESTOR_WINE_LOADER=$loader
bash cmake/wine-env.sh start "$KESTOR_WINE_DIR" "$loader" >/dev/null
trap 'bash cmake/wine-env.sh stop "$KESTOR_WINE_DIR" "$loader" >/dev/null' EXIT
bash cmake/wine-run.sh "build/$tree/bench/startup_bench.exe" "$root/$out/share/kestor/Kestor.exe" "$root/$out/payload.exe" "$@"
