#!/usr/bin/env bash
# Installs Kestor into PREFIX: builds the packer (native tree) and the stub (win32 tree, the
# i686 image that ships), then installs them with the manual page, bash completion and the CMake
# package, stripped:
#   bash scripts/install.sh PREFIX
# The packages needed come from scripts/setup.sh.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: bash scripts/install.sh PREFIX" >&2; exit 2; }
prefix=$(realpath -m "$1")
. "$(dirname "$0")/lib.sh"
cd "$kestor_root"

kestor_build win32 kestor_stub
kestor_build native kestor-pack
cmake --install build/native --prefix "$prefix" --strip
