# Sourced by the Windows scripts: one fresh Wine prefix per run, kept alive by
# a persistent wineserver, and removed with everything started in it on exit.
#
#   wine_prefix_begin   # starts creating the prefix in the background
#   ...                 # other work meanwhile
#   wine_prefix_ready   # waits for it; from here on `wine PROGRAM` is quick
#   wine_prefix_end     # the caller runs it on EXIT

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

wine_prefix_begin() {
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-wine.XXXXXX")
  export WINEPREFIX
  # The server stays up for the whole run, so that each program starts fast.
  wineserver -p
  wine wineboot --init >"$WINEPREFIX.log" 2>&1 &
  WINE_BOOT_PID=$!
}

wine_prefix_ready() {
  if ! wait "$WINE_BOOT_PID"; then
    cat "$WINEPREFIX.log" >&2
    echo "wine: could not create the prefix $WINEPREFIX" >&2
    return 1
  fi
  # A crashing program ends at once instead of waiting in Wine's crash dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
  # Debian's Wine does not look into its own font folder: without Tahoma
  # ("MS Shell Dlg") and Marlett (caption buttons) dialogs do not look as
  # on Windows. The prefix's Fonts folder is searched.
  local fonts=/usr/share/wine/fonts
  if [ -d "$fonts" ]; then
    ln -sf "$fonts"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
}

wine_prefix_end() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  if [ -n "${WINE_BOOT_PID:-}" ]; then
    kill "$WINE_BOOT_PID" 2>/dev/null || true
    wait "$WINE_BOOT_PID" 2>/dev/null || true
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.log"
  WINEPREFIX=
}
