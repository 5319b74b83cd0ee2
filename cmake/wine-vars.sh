# Sourced: the environment every Wine run of this project uses, for the prefix folder DIR that
# wine-env.sh prepares and the Wine loader LOADER (default wine).
#   kestor_wine_vars DIR [LOADER]
kestor_wine_vars() {
  export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local loader=${2:-wine}
  if [ "$loader" = wine ]; then unset WINELOADER; else export WINELOADER="$loader"; fi
}
