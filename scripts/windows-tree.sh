# shellcheck shell=bash
# Sourced (through lib.sh): the Windows build trees and their tools.
#   kestor_use_tree TREE    sets, for TREE win32 or win64 (fails for another name):
#     kestor_tree    the tree
#     kestor_loader  its Wine loader
#     kestor_triple  i686 or x86_64 (the MinGW toolchain file cmake/mingw-<triple>.cmake)
#     kestor_mingw   the prefix of its MinGW tools (e.g. i686-w64-mingw32, for -strip, -objdump)
#   kestor_runnable_tree    the same for the tree this machine runs under Wine: the i686 tree (the
#                           product) where the machine executes 32-bit code; elsewhere the x86_64
#                           tree of the same sources, under 64-bit Wine.
kestor_use_tree() {
  case $1 in
    win32) kestor_tree=win32 kestor_loader=wine kestor_triple=i686 ;;
    win64) kestor_tree=win64 kestor_loader=/usr/lib/wine/wine64 kestor_triple=x86_64 ;;
    *) return 1 ;;
  esac
  kestor_mingw=$kestor_triple-w64-mingw32
}

kestor_runnable_tree() {
  if bash "$kestor_root/scripts/host-runs-32bit.sh"; then
    kestor_use_tree win32
  else
    echo "This machine cannot execute 32-bit code: Windows programs run from the x86_64 tree of the same sources." >&2
    kestor_use_tree win64
  fi
}
