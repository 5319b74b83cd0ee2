# Sourced by the scripts that run Windows programs: which tree this machine can run under Wine,
# and its tools. The i686 tree (the product) where the machine executes 32-bit code; elsewhere the
# x86_64 tree of the same sources, under 64-bit Wine.
#   kestor_tree    win32 or win64
#   kestor_loader  the Wine loader for that tree
#   kestor_triple  i686 or x86_64 (the MinGW toolchain file cmake/mingw-<triple>.cmake)
#   kestor_strip   the MinGW strip for that tree
if bash "$(dirname "${BASH_SOURCE[0]}")/host-runs-32bit.sh"; then
  kestor_tree=win32 kestor_loader=wine kestor_triple=i686
else
  echo "This machine cannot execute 32-bit code: Windows programs run from the x86_64 tree of the same sources." >&2
  kestor_tree=win64 kestor_loader=/usr/lib/wine/wine64 kestor_triple=x86_64
fi
kestor_strip=$kestor_triple-w64-mingw32-strip
