#!/bin/bash
# kestor-pack create of a 1 GiB payload against md5sum + cp of the same payload (farm-bench, the
# ratio taken run by run): the packer reads the payload once, digests it and writes it once, so
# its checks should cost no pass of their own.
#   bash bench/pack_create.sh [KESTOR_PACK] [STUB] [RUNS]
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"
pack=${1:-$kestor_root/build/native/tools/kestor-pack}
stub=${2:-$kestor_root/build/native/share/kestor/Kestor.exe}
runs=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestor-pack-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Incompressible data, written out (not sparse), so both sides read real blocks.
head -c $((1 << 30)) /dev/urandom >"$work/payload.bin"
cd "$work"
farm-bench -n "$runs" --timeout 600 \
  --vs "sh -c 'md5sum payload.bin >/dev/null && cp payload.bin copy.bin'" \
  -- "$pack" create -q -o out.exe --stub "$stub" --file installer32=payload.bin --value 'executable32=%installer32%'
