#!/usr/bin/env bash
# Builds and runs the large-payload benchmark of the stub under Wine in a prefix of its own:
#   bash bench/large_stub.sh [data MiB, default 1536]
# It needs about three times the data's size of free disk space while it runs.
exec bash "$(dirname "$0")/wine_bench.sh" large_stub_bench "$@"
