#!/usr/bin/env bash
# Runs every test on a fresh machine: set-up, the native tree, the product's i686 tree, the
# Windows tests under Wine (the i686 tree where this machine runs 32-bit code, else the x86_64
# tree of the same sources), and Kestor as installed from those trees.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$kestor_root"
bash scripts/setup.sh
status=0

step() { echo; echo "== $*"; }

step "native tree"
kestor_build native
ctest --preset native -j"$kestor_jobs" || status=1

step "win32 tree (the product, i686)"
kestor_build win32

kestor_runnable_tree
if [ "$kestor_tree" = win64 ]; then
  step "win64 tree (the same sources, x86_64)"
  kestor_build win64
fi
step "Windows tests under Wine ($kestor_tree)"
ctest --preset "$kestor_tree" -j"$kestor_jobs" || status=1

step "Kestor installed: layout, --version, manual page, completion, .deb, reproducible stub, CMake example under Wine"
bash tests/install/install_test.sh "$kestor_tree" || status=1

exit $status
