# Sourced by the scripts that run Windows programs here (end-to-end tests,
# demo, benchmark): one Xvfb display of their own and one wine prefix, set up
# the way measured to work on these machines.
#
# wine_session_start WORK [use-display]
#                          starts Xvfb on a free display with its own cookie
#                          (use-display: keeps the DISPLAY a person sits at),
#                          boots (or reuses) the prefix WORK/prefix and exports
#                          DISPLAY, XAUTHORITY, WINEPREFIX, WINEDEBUG,
#                          WINEDLLOVERRIDES and WINEARCH. Its log: WORK/session.log.
# wine_session_stop        ends every process of the prefix and the display.

WINE_SESSION_XVFB_PID=

wine_session_start() {
  local work=$1
  mkdir -p "$work"
  local log="$work/session.log"
  [ "${2:-}" = use-display ] || wine_session_xvfb "$work" "$log" || return 1
  wine_session_prefix "$work" "$log"
}

wine_session_xvfb() {
  local work=$1 log=$2 n i
  export XAUTHORITY="$work/xauthority"
  for n in $(seq 90 140); do
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    : >"$XAUTHORITY"
    xauth -q add ":$n" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -auth "$XAUTHORITY" >>"$log" 2>&1 &
    WINE_SESSION_XVFB_PID=$!
    for i in $(seq 100); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        break 2
      fi
      kill -0 "$WINE_SESSION_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null
    WINE_SESSION_XVFB_PID=
  done
  [ -n "$WINE_SESSION_XVFB_PID" ] || { echo "cannot start Xvfb" >&2; return 1; }
}

wine_session_prefix() {
  local work=$1 log=$2
  export WINEPREFIX="$work/prefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installer: their prompts would be message boxes too.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  [ -f "$WINEPREFIX/.session-ready" ] && return 0
  rm -rf "$WINEPREFIX"
  LANG=C wineboot -i >>"$log" 2>&1
  wineserver -w
  # No crash dialog: a crashing program must end, not wait for a click. Wine's
  # own virtual desktop: without a window manager, hiding a message box stalls
  # about 2 s, and windows get no title bar to close them by.
  {
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
    # Only for what a person sees: under LANG=C the UI fonts carry no Chinese glyphs.
    local face
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f
    done
  } >>"$log" 2>&1
  local font
  for font in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc; do
    [ -f "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  wineserver -w
  touch "$WINEPREFIX/.session-ready"
}

wine_session_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  if [ -n "$WINE_SESSION_XVFB_PID" ]; then
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null
  fi
  WINE_SESSION_XVFB_PID=
}
