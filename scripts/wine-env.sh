# Sourced by the scripts: a quiet Wine with no display and no add-on installers.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=${WINEARCH:-win32}
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-tvx}
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  DISPLAY= wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
