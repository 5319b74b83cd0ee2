# shellcheck shell=bash
# Sourced by the project's scripts (defines variables and functions, runs nothing):
#   kestor_root                       the source folder, absolute
#   kestor_jobs                       build jobs: KESTOR_JOBS, else the number of processors
#   kestor_build PRESET [TARGET...]   configures the preset's tree (quietly) and builds the targets,
#                                     or everything when none is named
#   kestor_test_payload TREE          the test payload program of build/TREE, as CMake named it
#   kestor_wine_vars DIR [LOADER]     this shell's Wine environment for the prefix DIR/prefix
#   kestor_wine_start DIR [LOADER]    a virtual display and a persistent wineserver for that prefix
#   kestor_wine_stop DIR [LOADER]     ends both
#   kestor_wine_session DIR [LOADER]  start, the Wine environment in this shell, stop at its exit
# and the Windows trees of windows-tree.sh (kestor_use_tree, kestor_runnable_tree).
# LOADER is the Wine loader of the tree's architecture (default wine).
kestor_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kestor_jobs=${KESTOR_JOBS:-$(nproc)}
. "$kestor_root/scripts/windows-tree.sh"

kestor_build() {
  local preset=$1
  shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  (cd "$kestor_root" && cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j"$kestor_jobs" "${targets[@]}")
}

# CMake writes the payload's path when it generates the tree: its folder follows the tree's
# layout, which a script should not have to know.
kestor_test_payload() {
  local listed=$kestor_root/build/$1/kestor_test_payload.path
  [ -f "$listed" ] || { echo "no test payload in build/$1 (is it a Windows tree?)" >&2; return 1; }
  cat "$listed"
}

kestor_wine_vars() {
  export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local loader=${2:-wine}
  if [ "$loader" = wine ]; then unset WINELOADER; else export WINELOADER="$loader"; fi
}

kestor_wine_stop() {
  (
    kestor_wine_vars "$1" "${2:-wine}"
    wineserver -k >/dev/null 2>&1 || true
    if [ -f "$1/xvfb.pid" ]; then
      kill "$(cat "$1/xvfb.pid")" >/dev/null 2>&1 || true
      rm -f "$1/xvfb.pid" "$1/display"
    fi
  )
}

# Wine's services are detached from the caller's pipes, so that ctest does not wait on them. The
# display's number is left in DIR/display for the programs that show message boxes.
kestor_wine_start() {
  local dir=$1 loader=${2:-wine}
  mkdir -p "$dir"
  kestor_wine_stop "$dir" "$loader"
  (
    kestor_wine_vars "$dir" "$loader"
    if command -v Xvfb >/dev/null 2>&1; then
      for n in $(seq 91 190); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
        setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
        echo $! >"$dir/xvfb.pid"
        for _ in $(seq 1 50); do
          if [ -e "/tmp/.X11-unix/X$n" ]; then break; fi
          sleep 0.1
        done
        if [ -e "/tmp/.X11-unix/X$n" ]; then
          echo ":$n" >"$dir/display"
          break
        fi
        kill "$(cat "$dir/xvfb.pid")" >/dev/null 2>&1 || true
        rm -f "$dir/xvfb.pid"
      done
    fi
    if [ -f "$dir/display" ]; then
      DISPLAY=$(cat "$dir/display")
      export DISPLAY
    fi

    setsid wineserver -p </dev/null >/dev/null 2>&1 || true
    if ! setsid "$loader" wineboot -i </dev/null >"$dir/wineboot.log" 2>&1; then
      echo "wine: wineboot failed, see $dir/wineboot.log" >&2
      exit 1
    fi
    # Xvfb runs no window manager, and Wine waits up to two seconds for one whenever it hides a
    # managed window (every message box took that long to close). Unmanaged windows close at once.
    if ! setsid "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null \
        >>"$dir/wineboot.log" 2>&1; then
      echo "wine: setting unmanaged windows failed, see $dir/wineboot.log" >&2
      exit 1
    fi
    echo "wine: prefix $WINEPREFIX ready, display ${DISPLAY:-none}"
  )
}

kestor_wine_session() {
  local dir=$1 loader=${2:-wine}
  kestor_wine_start "$dir" "$loader" >/dev/null
  # shellcheck disable=SC2064 # the folder and loader of this session, fixed now
  trap "kestor_wine_stop $(printf '%q %q' "$dir" "$loader")" EXIT
  kestor_wine_vars "$dir" "$loader"
}
