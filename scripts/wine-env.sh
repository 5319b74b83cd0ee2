#!/usr/bin/env bash
# wine-env.sh start|stop DIR [LOADER]
# start: a virtual display (Xvfb) and a persistent wineserver for the prefix DIR/prefix, for the
#        test fixture that runs before the Windows tests (scripts use kestor_wine_session).
# stop:  ends both.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
action=${1:?start or stop}
dir=${2:?folder}
loader=${3:-wine}
case "$action" in
  start) kestor_wine_start "$dir" "$loader" ;;
  stop) kestor_wine_stop "$dir" "$loader" ;;
  *) echo "usage: wine-env.sh start|stop DIR [LOADER]" >&2; exit 2 ;;
esac
