#!/usr/bin/env bash
# Builds and runs the start-up benchmark under Wine in a prefix of its own:
#   bash bench/startup.sh [runs]
exec bash "$(dirname "$0")/wine_bench.sh" startup_bench "$@"
