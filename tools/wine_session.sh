# Sourced by the scripts that run Windows programs here (end-to-end tests,
# demo, benchmark): one Xvfb display of their own and the one wine prefix they
# all share, set up the way measured to work on these machines.
#
# wine_session_start WORK [use-display]
#                          starts Xvfb on a free display with its own cookie
#                          (use-display: keeps the DISPLAY a person sits at),
#                          waits for the shared prefix (one session at a time
#                          uses it), boots it if it is missing or stale, and
#                          exports DISPLAY, XAUTHORITY, WINEPREFIX, WINEDEBUG,
#                          WINEDLLOVERRIDES, WINE and WINESERVER.
#                          Its log, new each time: WORK/session.log; Xvfb's
#                          own output: WORK/xvfb.log.
# wine_session_stop        ends every process of the prefix and the display.
#
# Run programs as "$WINE" PROGRAM and the server as "$WINESERVER": once wine's
# 32-bit part is installed the plain `wine` script picks the i386 loader and
# fails; the 64-bit loader hands 32-bit programs on by itself.

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
WINE_SESSION_PREFIX=${WINE_SESSION_PREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine-prefix}
WINE_SESSION_XVFB_PID=
WINE_SESSION_LOCK_FD=

wine_session_start() {
  local work=$1
  mkdir -p "$work"
  local log="$work/session.log"
  : >"$log"
  [ "${2:-}" = use-display ] || wine_session_xvfb "$work" "$log" || return 1
  wine_session_prefix "$log"
}

wine_session_xvfb() {
  local work=$1 log=$2 n i
  export XAUTHORITY="$work/xauthority"
  for n in $(seq 90 140); do
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    : >"$XAUTHORITY"
    xauth -q add ":$n" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -auth "$XAUTHORITY" >"$work/xvfb.log" 2>&1 &
    WINE_SESSION_XVFB_PID=$!
    for i in $(seq 100); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        echo "Xvfb on display :$n" >>"$log"
        break 2
      fi
      kill -0 "$WINE_SESSION_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null
    WINE_SESSION_XVFB_PID=
    # Another session took this display between our look and Xvfb's start.
    echo "display :$n was taken meanwhile; trying the next one" >>"$log"
  done
  [ -n "$WINE_SESSION_XVFB_PID" ] || { echo "cannot start Xvfb (see $work/xvfb.log)" >&2; return 1; }
}

# What the prefix was made with: a prefix booted before wine's 32-bit part was
# installed has no 32-bit system (every 32-bit program then fails with
# c0000135), so a change here makes a new one. Bump "setup" when the set-up
# below changes.
wine_session_key() {
  echo "setup 5; $(dpkg-query -W -f='${Package}:${Architecture} ${Version}; ' wine64 wine32:i386 fonts-wine 2>/dev/null)"
}

wine_session_prefix() {
  local log=$1
  export WINEPREFIX=$WINE_SESSION_PREFIX
  export WINEDEBUG=-all
  export WINESERVER
  # No Mono or Gecko installer: their prompts would be message boxes too. No
  # menu and file-association builder: it would write menus and desktop files
  # into the user's home.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One wineserver per prefix: two sessions at once would end each other's
  # programs between cases.
  exec {WINE_SESSION_LOCK_FD}>"$WINEPREFIX.lock"
  flock -w 1800 "$WINE_SESSION_LOCK_FD" || { echo "the wine prefix $WINEPREFIX stays in use" >&2; return 1; }
  local key
  key=$(wine_session_key)
  [ "$(cat "$WINEPREFIX/.session-ready" 2>/dev/null)" = "$key" ] && return 0
  rm -rf "$WINEPREFIX"
  LANG=C "$WINE" wineboot -i >>"$log" 2>&1
  "$WINESERVER" -w
  # No crash dialog: a crashing program must end, not wait for a click. Wine's
  # own virtual desktop: without a window manager, hiding a message box stalls
  # about 2 s, and windows get no title bar to close them by.
  {
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
    # Only for what a person sees: under LANG=C the UI fonts carry no Chinese glyphs.
    local face
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
      "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f
    done
  } >>"$log" 2>&1
  # Wine does not find its own fonts here (seen: no Marlett, so the title-bar
  # buttons showed as the letters "0 1 r"); the prefix's Fonts folder is always
  # searched. Only Marlett: with wine's Tahoma present the title bar no longer
  # reaches the linked Chinese face.
  local font
  for font in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc /usr/share/wine/fonts/marlett.ttf; do
    [ -f "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  "$WINESERVER" -w
  echo "$key" >"$WINEPREFIX/.session-ready"
}

wine_session_stop() {
  [ -n "${WINEPREFIX:-}" ] && "$WINESERVER" -k 2>/dev/null
  if [ -n "$WINE_SESSION_XVFB_PID" ]; then
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null
  fi
  WINE_SESSION_XVFB_PID=
  if [ -n "$WINE_SESSION_LOCK_FD" ]; then
    exec {WINE_SESSION_LOCK_FD}>&-
    WINE_SESSION_LOCK_FD=
  fi
}
