#!/usr/bin/env bash
# Kestor as its users install and use it, on a scratch installation: the layout, --version, the
# default stub, the manual page, bash completion, the .deb (lintian) and .tar.gz, the Windows
# .zip with its kestor-pack.exe run under Wine, a second build of everything in another folder
# giving the same stub and the same three artifacts byte for byte, and the example project's
# packages (kestor_add_package and CPack) run under Wine.
#
#   bash tests/install/install_test.sh RUN_TREE
#
# The native and win32 preset trees are built (scripts/test.sh builds them first). RUN_TREE is
# the Windows tree whose programs this machine runs under Wine: win32, or win64 where 32-bit
# code cannot run. The installation ships the i686 stub of win32; the Wine runs use a copy of
# it with RUN_TREE's stub installed over it.
set -euo pipefail
run_tree=${1:?usage: install_test.sh win32|win64}
. "$(dirname "$0")/../../scripts/lib.sh"
cd "$kestor_root"
root=$kestor_root
work=$root/build/install-test
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
section() { echo "-- $*"; }

kestor_use_tree "$run_tree" || { echo "unknown tree $run_tree" >&2; exit 2; }
triple=$kestor_triple loader=$kestor_loader
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)
shipped_stub=$root/build/win32/share/kestor/Kestor.exe

# The files an installation holds, relative to its prefix: on Linux, and in the Windows .zip.
cmake_package="lib/cmake/Kestor/KestorAddPackage.cmake
lib/cmake/Kestor/KestorCPack.cmake
lib/cmake/Kestor/KestorCPackPackage.cmake
lib/cmake/Kestor/KestorConfig.cmake
lib/cmake/Kestor/KestorConfigVersion.cmake
lib/cmake/Kestor/KestorPackArguments.cmake"
expected_layout="bin/kestor-pack
$cmake_package
share/bash-completion/completions/kestor-pack
share/doc/kestor/changelog.gz
share/doc/kestor/copyright
share/kestor/Kestor.exe
share/man/man1/kestor-pack.1.gz"
windows_layout="bin/kestor-pack.exe
$cmake_package
share/doc/kestor/README.md
share/doc/kestor/copyright
share/doc/kestor/kestor-pack.txt
share/kestor/Kestor.exe"
check_layout() { # PREFIX WHAT [LAYOUT STUB]
  local found layout=${3:-$expected_layout} stub=${4:-$shipped_stub}
  found=$(cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  [ "$found" = "$layout" ] || fail "$2 holds:"$'\n'"$found"
  cmp -s "$1/share/kestor/Kestor.exe" "$stub" || fail "$2: Kestor.exe is not the tree's stripped stub"
}

# A small package every installation must make alike from the same inputs.
printf 'MZ a stand-in installer\n' >"$work/setup.exe"
pack_sample() { # KESTOR_PACK OUTPUT [create options]
  local packer=$1 output=$2
  shift 2
  "$packer" create -o "$output" "$@" --file installer32="$work/setup.exe" \
    --value executable32=%installer32% --value 'parameters=/V"A=1"' >/dev/null
}

section "install into a scratch prefix"
prefix=$work/prefix
bash scripts/install.sh "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "scripts/install.sh failed"; }
check_layout "$prefix" "the installation"
file -b "$prefix/share/kestor/Kestor.exe" | grep -q '^PE32 executable (GUI) Intel 80386' ||
  fail "the installed stub is not a 32-bit GUI program: $(file -b "$prefix/share/kestor/Kestor.exe")"
if i686-w64-mingw32-objdump -h "$prefix/share/kestor/Kestor.exe" | grep -q '\.debug_'; then
  fail "the installed stub carries debugging information"
fi
packer=$prefix/bin/kestor-pack

section "--version"
expected="kestor-pack $version
stub: $prefix/share/kestor/Kestor.exe
stub size: $(stat -c %s "$shipped_stub") bytes
stub SHA-256: $(sha256sum "$shipped_stub" | cut -d' ' -f1)"
for args in --version "create --version"; do
  # shellcheck disable=SC2086
  out=$("$packer" $args) || fail "kestor-pack $args failed"
  [ "$out" = "$expected" ] || fail "kestor-pack $args printed:"$'\n'"$out"$'\n'"instead of:"$'\n'"$expected"
done

section "create without --stub packs the installed stub"
pack_sample "$packer" "$work/default.exe" || fail "create without --stub failed"
cmp -s -n "$(stat -c %s "$shipped_stub")" "$shipped_stub" "$work/default.exe" ||
  fail "the package does not begin with the installed stub"
"$packer" list "$work/default.exe" >/dev/null || fail "the stub would not accept the package"

section "manual page"
man_page=$prefix/share/man/man1/kestor-pack.1.gz
MANWIDTH=100 MANPAGER=cat man -l "$man_page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed"
[ -s "$work/man.txt" ] && [ ! -s "$work/man.err" ] || fail "man -l: $(cat "$work/man.err")"
zcat "$man_page" | groff -man -ww -z 2>"$work/groff.err" && [ ! -s "$work/groff.err" ] ||
  fail "groff warns: $(cat "$work/groff.err")"
# Every option each command's --help names is described: it leads an item (a tagged paragraph).
for command in create list extract explain; do
  grep -q "^   $command\$" "$work/man.txt" || fail "the manual page has no section on $command"
  for option in $("$packer" "$command" --help | grep -oE -- '(^|[ [])--?[a-z][a-z-]*' | tr -d ' [' | sort -u); do
    grep -qE -- "^ {7}(-[a-z], )?$option( |,|$)" "$work/man.txt" || fail "the manual page does not describe $command $option"
  done
done

section "bash completion"
completion=$prefix/share/bash-completion/completions/kestor-pack
# Each case: the words on the command line, the last one being completed; then the expected
# completions.
completions=$(bash --norc --noprofile -c '
  source "$1" || exit 1
  complete -p kestor-pack >/dev/null || exit 1
  shift
  for line in "$@"; do
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _kestor_pack
    echo "${COMPREPLY[*]}"
  done' _ "$completion" "$packer " "$packer ex" "$packer create --st" "$packer explain x.exe --w" \
  "$packer create --file installer32 = $work/setup.e" "$packer create -o $work/set") ||
  fail "the completion does not load"
expected="create list extract explain --help --version
extract explain
--stub --stub-name
--work-number
$work/setup.exe
$work/setup.exe"
[ "$completions" = "$expected" ] || fail "completions:"$'\n'"$completions"$'\n'"instead of:"$'\n'"$expected"

section ".deb and .tar.gz"
cpack --preset native -B "$work/packages" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/packages/kestor_${version}_amd64.deb
tgz=$work/packages/kestor-$version-Linux.tar.gz
dpkg-deb -x "$deb" "$work/deb" || fail "dpkg-deb -x $deb failed"
check_layout "$work/deb/usr" "the .deb"
maintainer=$(sed -n 's/^KESTOR_MAINTAINER:STRING=//p' build/native/CMakeCache.txt)
[ "$(dpkg-deb -f "$deb" Package Version Maintainer Section Priority)" = "Package: kestor
Version: $version
Maintainer: $maintainer
Section: devel
Priority: optional" ] || fail "the .deb's control: $(dpkg-deb -f "$deb")"
dpkg-deb -f "$deb" Depends | grep -q libboost-filesystem || fail "the .deb does not depend on Boost.Filesystem"
# Debian's own checks: no error and no warning (information tags are allowed).
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian: $(cat "$work/lintian.txt")"
cat "$work/lintian.txt"
# The unpacked tool packs with the unpacked stub, exactly as the installed one does.
pack_sample "$work/deb/usr/bin/kestor-pack" "$work/from-deb.exe" || fail "the unpacked kestor-pack failed"
cmp -s "$work/default.exe" "$work/from-deb.exe" || fail "the .deb's tool and stub make another package"
mkdir -p "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz" || fail "tar could not unpack $tgz"
check_layout "$work/tgz/kestor-$version-Linux" "the .tar.gz"

section "the Windows .zip ($run_tree)"
# The zip of the tree this machine runs: the product's win32 zip, or the win64 one of the same
# sources where 32-bit code cannot run.
run_stub=$root/build/$run_tree/share/kestor/Kestor.exe
zip_name=kestor-$version-$run_tree
cpack --preset "$run_tree" -B "$work/zip-packages" >"$work/cpack-zip.log" 2>&1 ||
  { cat "$work/cpack-zip.log"; fail "cpack --preset $run_tree failed"; }
zip=$work/zip-packages/$zip_name.zip
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
zip_root=$work/zip/$zip_name
# The win32 zip's stub is the Linux installation's.
check_layout "$zip_root" "the .zip" "$windows_layout" "$run_stub"
if "$triple-w64-mingw32-objdump" -h "$zip_root/bin/kestor-pack.exe" | grep -q '\.debug_'; then
  fail "the .zip's kestor-pack.exe carries debugging information"
fi
grep -q '"${PACKAGE_PREFIX_DIR}/bin/kestor-pack.exe"' "$zip_root/lib/cmake/Kestor/KestorConfig.cmake" ||
  fail "the .zip's CMake package does not name kestor-pack.exe"
for command in create list extract explain; do
  grep -q "^       kestor-pack $command" "$zip_root/share/doc/kestor/kestor-pack.txt" ||
    fail "the .zip's manual has nothing on $command"
done
if grep -q $'[\b\e]' "$zip_root/share/doc/kestor/kestor-pack.txt"; then
  fail "the .zip's manual carries terminal escapes or overstrikes"
fi
grep -q '^## Using Kestor$' "$zip_root/share/doc/kestor/README.md" && ! grep -q '^## Benchmarks' "$zip_root/share/doc/kestor/README.md" ||
  fail "the .zip's README is not the README's part on using Kestor"

section "a second build of everything, in another folder, is the same"
# The second trees build only what ships. SOURCE_DATE_EPOCH is left to the packaging (the time
# of the last commit), as it is for a user's build, and they are made by one who lets no one
# else read what they create (umask 077). They lie as deep as the first trees: a
# compiler cache that makes paths relative to the build folder (ccache's base_dir) would write
# other relative paths into kestor-pack's debugging information, which its build ID covers.
second=$root/build/install-test-win32
second_native=$root/build/install-test-native
rm -rf "$second" "$second_native"
(umask 077; cmake --preset win32 -B "$second" && cmake --build "$second" --target kestor_stub kestor_windows_release &&
    cpack --config "$second/CPackConfig.cmake" -B "$work/second-packages" &&
    cmake --preset native -B "$second_native" -DKESTOR_STUB="$second/share/kestor/Kestor.exe" &&
    cmake --build "$second_native" --target kestor-pack kestor_linux_release &&
    cpack --config "$second_native/CPackConfig.cmake" -B "$work/second-packages") >"$work/second.log" 2>&1 ||
  { tail -n 30 "$work/second.log"; fail "the second build failed"; }
cmp "$shipped_stub" "$second/share/kestor/Kestor.exe" || fail "two builds of the stub differ"
pack_sample "$packer" "$work/second.exe" --stub "$second/share/kestor/Kestor.exe"
cmp -s "$work/default.exe" "$work/second.exe" || fail "the packages made from the two stubs differ"
cache=${KESTOR_CACHE_DIR:-$HOME/.cache/kestor}
if strings -a "$shipped_stub" | grep -F -e "$root" -e "$cache" -e "$second"; then
  fail "the stub names a build folder"
fi
first_zip=$zip
if [ "$run_tree" != win32 ]; then
  cpack --preset win32 -B "$work/win32-packages" >>"$work/cpack-zip.log" 2>&1 || fail "cpack --preset win32 failed"
  first_zip=$work/win32-packages/kestor-$version-win32.zip
fi
for artifact in "$deb" "$tgz" "$first_zip"; do
  cmp "$artifact" "$work/second-packages/$(basename "$artifact")" || fail "two builds of $(basename "$artifact") differ"
done

section "the example project: kestor_add_package and CPack, run under Wine"
run_prefix=$prefix
if [ "$run_tree" = win64 ]; then
  # This machine runs only the x86_64 stub: the same installation with that stub in its place.
  run_prefix=$work/run-prefix
  cp -a "$prefix" "$run_prefix"
  cmake --install build/win64 --component stub --prefix "$run_prefix" >/dev/null
fi
example=$work/example
{ cmake -S examples/wrap-setup -B "$example" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$triple.cmake" \
    -DCMAKE_PREFIX_PATH="$run_prefix" && cmake --build "$example" && (cd "$example" && cpack -G External); } \
  >"$work/example.log" 2>&1 || { tail -n 30 "$work/example.log"; fail "the example project failed"; }

kestor_wine_session "$work/wine" "$loader"
# No display: a message box of a failing stub returns at once instead of waiting for a click.
unset DISPLAY
# Each case: the package, and whether readme.txt (installed by the project) lies beside setup.exe.
for run in "WrapSetup.exe no" "WrapSetup-1.0.exe yes"; do
  read -r package readme <<<"$run"
  [ -f "$example/$package" ] || { fail "the example made no $package"; continue; }
  cmp -s -n "$(stat -c %s "$run_prefix/share/kestor/Kestor.exe")" "$run_prefix/share/kestor/Kestor.exe" \
    "$example/$package" || fail "$package does not begin with the installed stub"
  find "$WINEPREFIX/drive_c" -name wrap-setup.log -delete
  code=0
  timeout 120 "$loader" "$example/$package" || code=$?
  [ "$code" -eq 0 ] || fail "$package ended with exit code $code"
  log=$(find "$WINEPREFIX/drive_c" -name wrap-setup.log)
  if [ -z "$log" ]; then
    fail "$package did not start setup.exe"
    continue
  fi
  # Written on Windows: CR LF line ends.
  tr -d '\r' <"$log" >"$work/$package.log"
  grep -q '^command line: .*setup\.exe" * /V"/l\*v ".*ZEMPO_msi\.log\.txt" *GREETING=hello"$' "$work/$package.log" ||
    fail "$package started setup.exe with: $(head -n 1 "$work/$package.log")"
  grep -qx "readme.txt beside setup: $readme" "$work/$package.log" || fail "$package: $(tail -n 1 "$work/$package.log")"
  leftover=$(find "$(dirname "$log")" -maxdepth 1 -name 'TVN*')
  [ -z "$leftover" ] || fail "$package left its work folder: $leftover"
done

section "the .zip's kestor-pack.exe under Wine"
zip_packer=$zip_root/bin/kestor-pack.exe
# Wine names a host file on drive Z:.
win_path() { printf 'Z:%s' "${1//\//\\}"; }
out=$("$loader" "$zip_packer" --version | tr -d '\r') || fail "kestor-pack.exe --version failed"
expected="kestor-pack $version
stub: $(win_path "$zip_root/share/kestor/Kestor.exe")
stub size: $(stat -c %s "$run_stub") bytes
stub SHA-256: $(sha256sum "$run_stub" | cut -d' ' -f1)"
[ "$out" = "$expected" ] || fail "kestor-pack.exe --version printed:"$'\n'"$out"$'\n'"instead of:"$'\n'"$expected"
# A payload that ends with a code of its own, packed by both packers from the same inputs: the
# Linux one with host paths, the Windows one with drive letters and backslashes (the payload
# taken from drive C:) and the stub it finds beside itself.
printf 'int main(void) { return 42; }\n' >"$work/exit42.c"
"$triple-w64-mingw32-gcc" -O2 -s -mwindows -o "$work/exit42.exe" "$work/exit42.c" || fail "cannot build the payload"
mkdir -p "$WINEPREFIX/drive_c/kestor-input"
cp "$work/exit42.exe" "$WINEPREFIX/drive_c/kestor-input/exit42.exe"
values=(--value executable32=%installer32% --value 'parameters=/V"A=1"')
"$packer" create -o "$work/exit42-linux.exe" --stub "$run_stub" --file installer32="$work/exit42.exe" \
  "${values[@]}" >/dev/null || fail "kestor-pack could not pack the payload"
"$loader" "$zip_packer" create -o "$(win_path "$work/exit42-windows.exe")" \
  --file 'installer32=C:\kestor-input\exit42.exe' "${values[@]}" >"$work/exit42-windows.log" 2>&1 ||
  fail "kestor-pack.exe create failed: $(cat "$work/exit42-windows.log")"
cmp "$work/exit42-linux.exe" "$work/exit42-windows.exe" || fail "the two packers made different packages"
code=0
timeout 120 "$loader" "$work/exit42-windows.exe" || code=$?
[ "$code" -eq 42 ] || fail "the package made by kestor-pack.exe ended with $code, not the payload's 42"

if [ "$failures" -ne 0 ]; then
  echo "install test: $failures failures" >&2
  exit 1
fi
echo "install test: passed"
