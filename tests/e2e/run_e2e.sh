#!/bin/bash
# Runs the launcher under wine + Xvfb in throwaway game folders and checks,
# through ui_driver, what a person sees and which programs get started, with
# what command line, in what order, and the exit code.
#
# Usage: run_e2e.sh LAUNCHER_EXE UI_DRIVER_EXE STUB_PROGRAM_EXE WORK_DIR [CASE]...
#        run_e2e.sh --list            the case names, one a line
#        run_e2e.sh --prepare WORK_DIR  makes the shared wine prefix ready
# LAUNCHER_EXE may be the 32-bit or the 64-bit build; the driver and the stub
# are x86_64 programs. With no CASE every case runs. WORK_DIR receives the game
# folders, a log of every driver call (e2e.log) and startup_window.png.
# Prints one line per case and then "N passed, N failed"; exits 1 on any failure.
# Needs: wine (with its 32-bit part for a 32-bit launcher), Xvfb, xauth,
# xdpyinfo (x11-utils), ImageMagick (/usr/bin/import, /usr/bin/convert), python3 with pefile.
set -u

CASES=(window normal-launch missing-game blank-in-path chinese-dir hangul-dir double-click
  click-during-notice hard-notice keyboard)
here=$(dirname "${BASH_SOURCE[0]}")
. "$here/../../tools/wine_session.sh"

if [ "${1:-}" = --list ]; then
  printf '%s\n' "${CASES[@]}"
  exit 0
fi
if [ "${1:-}" = --prepare ] && [ $# -eq 2 ]; then
  mkdir -p "$2"
  trap wine_session_stop EXIT
  START=$(date +%s)
  wine_session_start "$2" || exit 1
  echo "wine prefix ready in $(($(date +%s) - START)) s: $WINEPREFIX"
  exit 0
fi
if [ $# -lt 4 ]; then
  echo "usage: $0 LAUNCHER_EXE UI_DRIVER_EXE STUB_PROGRAM_EXE WORK_DIR [CASE]..." >&2
  exit 2
fi
LAUNCHER=$(realpath "$1")
DRIVER=$(realpath "$2")
STUB=$(realpath "$3")
WORK=$(realpath -m "$4")
shift 4
[ $# -gt 0 ] || set -- "${CASES[@]}"
for f in "$LAUNCHER" "$DRIVER" "$STUB"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 2; }
done
for tool in "$WINE" "$WINESERVER" Xvfb xauth xdpyinfo /usr/bin/import /usr/bin/convert python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
# The blank-in-path case puts its decoy at the first blank of the game path.
case "$WORK" in *" "*) echo "WORK_DIR must not contain a blank: $WORK" >&2; exit 2 ;; esac

# What the launcher shows, as UTF-16 escapes (ui_driver prints texts this way).
TITLE='\u542f\u52a8\u6e38\u620f'                      # 启动游戏
LABEL='\u8bf7\u9009\u62e9\u6e38\u620f\u96be\u5ea6\uff1a\u000d\u000a'  # 请选择游戏难度： CR LF
NORMAL='\u666e\u901a\u96be\u5ea6'                     # 普通难度
HARD='\u56f0\u96be\u96be\u5ea6'                       # 困难难度
BOX_TITLE='\u63d0\u793a'                              # 提示
# 游戏已启动，关闭此窗口后再新窗口内按下shift+L以启用修改
NOTICE='\u6e38\u620f\u5df2\u542f\u52a8\uff0c\u5173\u95ed\u6b64\u7a97\u53e3\u540e\u518d\u65b0\u7a97\u53e3\u5185\u6309\u4e0bshift+L\u4ee5\u542f\u7528\u4fee\u6539'
NOT_OPEN='\u6682\u672a\u5f00\u653e'                   # 暂未开放
CHINESE_DIR='游戏目录'
# Neither name fits code page 936: the launcher falls back to the short name.
HANGUL_DIR='게임 폴더/Äpfel'

# A started program writes its line when it runs, not when it is created:
# process start under wine takes 150-300 ms, more on a busy machine. A check
# that needs a program's line waits for it this long; the order of events is
# still proven by the creation times the lines carry, never by when they appear.
RECORD_WAIT=10
# E2E_STUB_DELAY_MS makes every stub wait that long before writing its line,
# to prove that no check races a started program.
STUB_DELAY_MS=${E2E_STUB_DELAY_MS:-0}
# This long a quiet log means nothing (more) started: a few hundred ms of
# process start, plus any delay the stubs were told to add.
SETTLE=$(( 1 + (STUB_DELAY_MS + 999) / 1000 ))
# How long the notice stays open before we look for an early companion.
HOLD=1

mkdir -p "$WORK"
DETAIL="$WORK/e2e.log"
for name in "$@"; do rm -rf "$WORK/cases/$name"; done
mkdir -p "$WORK/cases"
echo "== $(date '+%F %T') $LAUNCHER: $*" >>"$DETAIL"

# --- display and wine prefix: one of each per run -----------------------------
trap wine_session_stop EXIT
START=$(date +%s)
wine_session_start "$WORK" || exit 1
echo "prefix ready in $(($(date +%s) - START)) s" >>"$DETAIL"

# --- helpers -------------------------------------------------------------------
winpath() { printf 'Z:%s' "${1//\//\\}"; }
now_ms() { date +%s%3N; }
# The driver's text convention: \uXXXX for all but printable ASCII, and back.
escape() {
  python3 -c 'import sys; print("".join(c if " " < c < "\x7f" and c != "\\" else "\\u%04x" % ord(c) for c in sys.argv[1]))' "$1"
}
unescape() {
  python3 -c 'import re, sys; print(re.sub(r"\\u([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), sys.argv[1]))' "$1"
}

CASE_DIR=
CASE_LANG=C
CASE_ERROR=
LAUNCHER_PID=
LAUNCHER_RC=
OUT=

fail() {
  [ -z "$CASE_ERROR" ] && CASE_ERROR="$*"
  echo "  FAIL: $*" >>"$DETAIL"
  return 1
}

# ui_driver ARGS...: output lands in OUT; its status is returned.
drv() {
  local status
  OUT=$(set -o pipefail; cd "$CASE_DIR" && LANG="$CASE_LANG" "$WINE" "$DRIVER" "$@" 2>>"$DETAIL" | tr -d '\r')
  status=$?
  printf '  $ ui_driver %s\n%s\n' "$*" "$(sed 's/^/    /' <<<"$OUT")" >>"$DETAIL"
  grep -q '^error ' <<<"$OUT" && { fail "driver: $(grep -m1 '^error ' <<<"$OUT")"; return 1; }
  [ "$status" -eq 0 ] || { fail "driver exit status $status"; return 1; }
}

# field LINE_KIND KEY: KEY's value on the last OUT line that starts with LINE_KIND.
field() {
  awk -v kind="$1" -v key="$2" '$1 == kind { for (i = 2; i <= NF; i++) if (index($i, key "=") == 1) v = substr($i, length(key) + 2) } END { print v }' <<<"$OUT"
}

expect_eq() {  # what actual wanted
  [ "$2" = "$3" ] || fail "$1: got '$2' wanted '$3'"
}
expect_lt() {  # what a b: a < b (FILETIME numbers)
  [ -n "$2" ] && [ -n "$3" ] && [ "$2" -lt "$3" ] || fail "$1: '$2' is not before '$3'"
}

# A game folder: the launcher, the game and the companion as stub programs.
make_game() {  # dir [without-game]
  mkdir -p "$1/drm/common"
  cp "$LAUNCHER" "$1/launcher.exe"
  [ "${2:-}" = without-game ] || cp "$STUB" "$1/Brindlemoor.exe"
  cp "$STUB" "$1/drm/common/Open_normal.exe"
}

# Runs the launcher from the case folder (not the game folder: the run
# directory must come from the executable, not the working directory).
start_launcher() {  # game-dir
  (cd "$CASE_DIR" && LANG="$CASE_LANG" E2E_LOG="$(winpath "$CASE_DIR/started.log")" \
    exec "$WINE" "$1/launcher.exe" >"$CASE_DIR/launcher.out" 2>&1) &
  LAUNCHER_PID=$!
  echo "  launcher started: $1 (LANG=$CASE_LANG)" >>"$DETAIL"
}

# Waits for the wine process of the launcher; its status is the exit code.
wait_launcher() {  # timeout-s
  local deadline=$(($(now_ms) + $1 * 1000))
  while kill -0 "$LAUNCHER_PID" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || { fail "launcher still running after $1 s"; return 1; }
    sleep 0.05
  done
  wait "$LAUNCHER_PID"
  LAUNCHER_RC=$?
  LAUNCHER_PID=
  echo "  launcher exit status $LAUNCHER_RC" >>"$DETAIL"
}

# The stub's log: one line per started program, tab-separated:
#   started TIME MODULE COMMANDLINE argv N ARG... crt M ARG...
# MODULE is the program's own long path, however it was named when started.
stub_log() {
  [ -f "$CASE_DIR/started.log" ] || return 0
  # Texts reach awk through the environment: -v would expand the backslashes.
  WANT="$1" LC_ALL=C awk -F '\t' '$1 == "started" && (ENVIRON["WANT"] == "" || $3 == ENVIRON["WANT"])' "$CASE_DIR/started.log"
}
# Creation times of the started programs whose module path is path, one a line.
starts_of() {  # path
  stub_log "$(winpath "$1")" | cut -f2
}
start_count() { starts_of "$1" | grep -c . ; }
log_count() { stub_log "" | grep -c . ; }

# Every start of the program at path saw exactly one argument, the text the
# launcher meant to start, byte for byte, however it reads its command line.
expect_command_line() {  # path expected-argv0
  local line
  while IFS= read -r line; do
    WANT="$2" LC_ALL=C awk -F '\t' '{
      want = ENVIRON["WANT"]; n = $6; crt = 7 + n
      if (n != 1 || $7 != want) { print "argv"; exit }
      if ($crt != "crt" || $(crt + 1) != 1 || $(crt + 2) != want || NF != crt + 2) { print "crt"; exit }
    }' <<<"$line" | grep -q . &&
      fail "$(basename "$1") command line [$(cut -f4 <<<"$line")] does not split into exactly [$2]"
  done < <(stub_log "$(winpath "$1")")
  return 0
}

# The paths the launcher builds: the run directory with each literal joined as it is.
game_argv0() { printf '%s/Brindlemoor.exe' "$1"; }
companion_argv0() { printf '%s\\drm\\common\\Open_normal.exe' "$1"; }

wait_started() {  # path timeout-s [failure]: until path shows in the log
  local deadline=$(($(now_ms) + $2 * 1000))
  until [ "$(start_count "$1")" -gt 0 ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { fail "${3:-$(basename "$1") not started} (no line within $2 s)"; return 1; }
    sleep 0.05
  done
}

expect_started() {  # path times
  expect_eq "$(basename "$1") starts" "$(start_count "$1")" "$2"
}

expect_log_lines() {  # count
  expect_eq "programs started in all" "$(log_count)" "$1" || { cat "$CASE_DIR/started.log" >>"$DETAIL" 2>/dev/null; return 1; }
}

# The notice after a click or key press on NORMAL, the game's start before it,
# nothing else yet.
expect_notice() {  # game-path or "" when the game is missing
  local sent box
  sent=$(field click sent)
  [ -n "$sent" ] || sent=$(field double-click sent)
  [ -n "$sent" ] || sent=$(field key sent)
  box=$(field box found)
  expect_eq "notice title" "$(field box title)" "$BOX_TITLE"
  expect_eq "notice text" "$(field box text)" "$NOTICE"
  expect_eq "notice buttons" "$(field box buttons)" 1
  expect_eq "notice owned by the window" "$(field box owned-by-window)" 1
  expect_eq "window disabled under the notice" "$(field box window-enabled)" 0
  if [ -n "$1" ]; then
    # The game's line may come after the notice; its creation time may not.
    local game
    wait_started "$1" "$RECORD_WAIT" "game not started when the notice showed" || return 1
    game=$(starts_of "$1" | head -1)
    echo "  click to game created $(((game - sent) / 10000)) ms, to notice found $(((box - sent) / 10000)) ms" >>"$DETAIL"
    expect_lt "game started after the click" "$sent" "$game"
    expect_lt "game started before the notice showed" "$game" "$box"
  fi
}

# Holds the notice open, then closes it and checks the companion came after.
# Closes the window from its title bar: exit code 0, and nothing started.
close_window_and_expect_nothing_started() {
  drv find-window "$TITLE" 2000 close-window wait-gone 5000 wait-exit 5000 || return 1
  expect_eq "driver sees exit code" "$(field exit code)" 0
  wait_launcher 10 || return 1
  expect_eq "launcher exit status" "$LAUNCHER_RC" 0
  sleep "$SETTLE"
  expect_log_lines 0
}

# Holds the notice open, then closes it (by a click on its button, or by the
# driver commands given) and checks the companion came after.
close_notice_and_expect_companion() {  # game-dir [close-command [arg]...]
  local game=$1
  shift
  [ $# -gt 0 ] || set -- close-box
  sleep "$HOLD"
  expect_started "$game/drm/common/Open_normal.exe" 0 || return 1
  drv find-window "$TITLE" 2000 wait-box 0 "$@" wait-gone 5000 wait-exit 5000 || return 1
  local pressed
  pressed=$(field close-box pressed)
  expect_eq "driver sees exit code" "$(field exit code)" 0
  wait_launcher 10 || return 1
  expect_eq "launcher exit status" "$LAUNCHER_RC" 0
  wait_started "$game/drm/common/Open_normal.exe" "$RECORD_WAIT" || return 1
  expect_started "$game/drm/common/Open_normal.exe" 1
  local companion
  companion=$(starts_of "$game/drm/common/Open_normal.exe" | head -1)
  echo "  notice button pressed to companion created $(((companion - pressed) / 10000)) ms" >>"$DETAIL"
  expect_lt "companion started after the notice closed" "$pressed" "$companion"
}

# The whole launch as a person does it: click, notice, close; then, once the
# dust settles, what was started and with which command lines.
launch_and_expect() {  # game-dir run-dir-text game-starts
  local game=$1 run_dir=$2 games=$3
  start_launcher "$game"
  drv find-window "$TITLE" 20000 click "$NORMAL" wait-box 5000 || return 1
  if [ "$games" -gt 0 ]; then expect_notice "$game/Brindlemoor.exe"; else expect_notice ""; fi
  close_notice_and_expect_companion "$game" || return 1
  expect_launched "$game" "$run_dir" "$games"
}

# Once the dust of a launch settles: the game as often as it should start, the
# companion once, nothing else, each with the command line the launcher meant.
expect_launched() {  # game-dir run-dir-text game-starts
  local game=$1 run_dir=$2 games=$3
  sleep "$SETTLE"
  expect_started "$game/Brindlemoor.exe" "$games"
  expect_log_lines $((games + 1))
  expect_command_line "$game/Brindlemoor.exe" "$(game_argv0 "$run_dir")"
  expect_command_line "$game/drm/common/Open_normal.exe" "$(companion_argv0 "$run_dir")"
}

# --- cases ---------------------------------------------------------------------

# The window as a person sees it under LANG=C, its buttons from common controls 6
# (bound by the manifest this exe carries), its fixed frame, the exe's own icon
# in its title bar; closing it starts nothing.
case_window() {
  local game="$CASE_DIR/game"
  make_game "$game"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 dump || return 1
  expect_eq "window title" "$(field window title)" "$TITLE"
  expect_eq "window rect" "$(field window rect)" "50,50,239x141"
  expect_eq "children" "$(grep -c '^child ' <<<"$OUT")" 3
  local dump=$OUT caption rect class
  while read -r caption rect class; do
    local line
    line=$(WANT="text=$caption" awk '$1 == "child" { for (i = 2; i <= NF; i++) if ($i == ENVIRON["WANT"]) print }' <<<"$dump")
    [ -n "$line" ] || { fail "no child reads $caption"; continue; }
    OUT=$line
    expect_eq "rect of $caption" "$(field child rect)" "$rect"
    [ "$class" = - ] || expect_eq "class of $caption" "$(field child class)" "$class"
    expect_eq "visible $caption" "$(field child visible)" 1
  done <<EOT
$LABEL 32,16,136x40 -
$NORMAL 24,72,72x32 Button
$HARD 136,72,72x32 Button
EOT
  drv find-window "$TITLE" 2000 check-comctl6 || fail "buttons are not common controls 6"
  # A fixed frame: a title bar with its system menu and minimize box, no
  # maximize box, and no sizing edge for the pointer to grab at the outer edge.
  local icon_size= window_rect=
  if drv find-window "$TITLE" 2000 frame title-icon; then
    local key wanted what
    while read -r key wanted what; do
      expect_eq "$what" "$(field frame "$key")" "$wanted"
    done <<EOT
caption 1 title bar (WS_CAPTION)
system-menu 1 system menu
minimize-box 1 minimize box
maximize-box 0 maximize box
thick-frame 0 sizing frame (WS_THICKFRAME)
sizing-edges 0 sizing edges of 8 outer-edge points (hit codes $(field frame edge-hits))
EOT
    # What the screenshot below shows is this window, all of it.
    expect_eq "window in front for the screenshot" "$(field title-icon foreground)" 1
    expect_eq "windows overlapping it from above" "$(field title-icon covered-by)" 0
    icon_size=$(field title-icon small)
    window_rect=$(field window rect)
  fi
  /usr/bin/import -window root "$WORK/startup_window.png" >>"$DETAIL" 2>&1 || fail "screenshot failed"
  # The title bar shows the executable's own icon, shrunk to the small size.
  if [ -n "$icon_size" ] && [ -f "$WORK/startup_window.png" ]; then
    local verdict
    verdict=$(/usr/bin/python3 -B "$here/check_title_icon.py" "$game/launcher.exe" "$WORK/startup_window.png" \
      "$window_rect" "$icon_size" 2>&1)
    local status=$?
    echo "  $verdict" >>"$DETAIL"
    [ "$status" -eq 0 ] || fail "title bar icon: ${verdict#FAIL }"
  fi
  # A person's double click on the title bar leaves the window as it is. Where
  # the frame allows it, the window was maximized within 20 ms.
  if drv find-window "$TITLE" 2000 double-click-caption 1000; then
    expect_eq "rect after a double click on the title bar" "$(field double-click-caption rect)" "50,50,239x141"
    expect_eq "maximized after a double click on the title bar" "$(field double-click-caption zoomed)" 0
  fi
  close_window_and_expect_nothing_started
}

# Game, then notice; the companion only once the notice is closed; exit 0.
case_normal_launch() {
  local game="$CASE_DIR/game"
  make_game "$game"
  launch_and_expect "$game" "$(winpath "$game")" 1
}

# No game file: the notice still shows, the companion still starts.
case_missing_game() {
  local game="$CASE_DIR/game"
  make_game "$game" without-game
  launch_and_expect "$game" "$(winpath "$game")" 0
}

# A blank in the run directory: an unquoted command line would run "My.exe",
# and a started program would see its path split in two.
case_blank_in_path() {
  local game="$CASE_DIR/My Games"
  make_game "$game"
  cp "$STUB" "$CASE_DIR/My.exe"
  launch_and_expect "$game" "$(winpath "$game")" 1
  expect_started "$CASE_DIR/My.exe" 0
}

# Chinese characters (all in code page 936) in the run directory: the long name
# is kept. Wine cannot reach a folder with a non-ASCII Unix name under LANG=C
# (it fails to load the program before it runs), so this runs under C.UTF-8,
# still no Chinese locale.
case_chinese_dir() {
  local game="$CASE_DIR/$CHINESE_DIR"
  CASE_LANG=C.UTF-8
  make_game "$game"
  launch_and_expect "$game" "$(winpath "$game")" 1
}

# A folder whose name code page 936 cannot hold: the run directory is the
# folder's short name, so both programs still start.
case_hangul_dir() {
  local game="$CASE_DIR/$HANGUL_DIR"
  CASE_LANG=C.UTF-8
  make_game "$game"
  drv short-path "$(escape "$(winpath "$game")")" || return 1
  local short
  short=$(unescape "$(field short-path short)")
  [ "$short" != "$(winpath "$game")" ] || { fail "no short name for $game"; return 1; }
  launch_and_expect "$game" "$short" 1
}

# Two quick clicks: the notice, owned by the window, takes the second.
case_double_click() {
  local game="$CASE_DIR/game"
  make_game "$game"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 double-click "$NORMAL" wait-box 5000 || return 1
  expect_notice "$game/Brindlemoor.exe"
  close_notice_and_expect_companion "$game" || return 1
  sleep "$SETTLE"
  expect_started "$game/Brindlemoor.exe" 1
  expect_log_lines 2
}

# A click that reaches the button without the mouse (BM_CLICK, as automation
# and accessibility tools send it) while the notice is open starts nothing:
# one game, one notice, the companion once after it closes.
case_click_during_notice() {
  local game="$CASE_DIR/game"
  make_game "$game"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 click "$NORMAL" wait-box 5000 || return 1
  expect_notice "$game/Brindlemoor.exe"
  drv find-window "$TITLE" 2000 post-click "$NORMAL" || return 1
  sleep "$SETTLE"
  expect_started "$game/Brindlemoor.exe" 1
  # One box still, the same notice.
  drv find-window "$TITLE" 2000 wait-box 0 || return 1
  expect_eq "notice text after the second click" "$(field box text)" "$NOTICE"
  close_notice_and_expect_companion "$game" || return 1
  sleep "$SETTLE"
  expect_started "$game/Brindlemoor.exe" 1
  expect_log_lines 2
}

# The hard notice, three times: exact texts, the window as it was, nothing started.
case_hard_notice() {
  local game="$CASE_DIR/game"
  make_game "$game"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 dump || return 1
  local before
  before=$(grep -E '^(window title|child)' <<<"$OUT")
  local round
  for round in 1 2 3; do
    drv find-window "$TITLE" 2000 click "$HARD" wait-box 5000 || return 1
    expect_eq "hard notice $round title" "$(field box title)" "$BOX_TITLE"
    expect_eq "hard notice $round text" "$(field box text)" "$NOT_OPEN"
    expect_eq "hard notice $round buttons" "$(field box buttons)" 1
    expect_eq "hard notice $round owned by the window" "$(field box owned-by-window)" 1
    drv find-window "$TITLE" 2000 close-box dump || return 1
    local after
    after=$(grep -E '^(window title|child)' <<<"$OUT")
    [ "$after" = "$before" ] || fail "window changed after hard notice $round: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
  done
  sleep "$SETTLE"
  expect_log_lines 0
  close_window_and_expect_nothing_started
}

# A player with no mouse: the window opens active with the focus on itself;
# Tab walks HARD then NORMAL and round again, Shift+Tab back; Enter and Esc on
# the window, and Esc on a button, do nothing; Space or Enter on HARD shows
# its notice, closed by a key, after which the focus is on the window again and
# the window as it was; Space on NORMAL launches exactly as a click does, the
# notice closed by Enter. The Tab after each key that should do nothing proves
# that key was taken: input is taken in order, and a box it opened would have
# taken the Tab.
case_keyboard() {
  local game="$CASE_DIR/game"
  make_game "$game"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 dump focus || return 1
  local before
  before=$(grep -E '^(window title|child)' <<<"$OUT")
  expect_eq "focus at start" "$(field focus on)" window
  expect_eq "active window at start" "$(field focus active)" window
  expect_eq "foreground at start" "$(field focus foreground)" window
  drv find-window "$TITLE" 2000 key enter key escape key tab wait-focus "$HARD" 5000 || return 1
  expect_eq "boxes after Enter and Esc on the window" "$(field focus boxes)" 0
  drv find-window "$TITLE" 2000 key escape key tab wait-focus "$NORMAL" 5000 || return 1
  expect_eq "boxes after Esc on the hard button" "$(field focus boxes)" 0
  drv find-window "$TITLE" 2000 key escape key tab wait-focus "$HARD" 5000 || return 1
  expect_eq "boxes after Esc on the normal button" "$(field focus boxes)" 0
  drv find-window "$TITLE" 2000 key shift-tab wait-focus "$NORMAL" 5000 key shift-tab wait-focus "$HARD" 5000 ||
    return 1
  local round press close
  for round in "space space" "space enter" "enter escape"; do
    read -r press close <<<"$round"
    drv find-window "$TITLE" 2000 key "$press" wait-box 5000 || return 1
    expect_eq "$press on hard: key went to" "$(field key text)" "$HARD"
    expect_eq "$press on hard: notice title" "$(field box title)" "$BOX_TITLE"
    expect_eq "$press on hard: notice text" "$(field box text)" "$NOT_OPEN"
    expect_eq "$press on hard: notice buttons" "$(field box buttons)" 1
    expect_eq "$press on hard: notice owned by the window" "$(field box owned-by-window)" 1
    drv find-window "$TITLE" 2000 wait-box 0 close-box-key "$close" wait-focus "$TITLE" 5000 dump || return 1
    expect_eq "$close on the hard notice went to" "$(field close-box on)" box-control
    expect_eq "focus after $close on the hard notice" "$(field focus on)" window
    expect_eq "boxes after $close on the hard notice" "$(field focus boxes)" 0
    local after
    after=$(grep -E '^(window title|child)' <<<"$OUT")
    [ "$after" = "$before" ] ||
      fail "window changed after $press on hard: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
    drv find-window "$TITLE" 2000 key tab wait-focus "$HARD" 5000 || return 1
  done
  sleep "$SETTLE"
  expect_log_lines 0 || return 1
  drv find-window "$TITLE" 2000 key tab wait-focus "$NORMAL" 5000 key space wait-box 5000 || return 1
  expect_eq "space on normal: key went to" "$(field key text)" "$NORMAL"
  expect_notice "$game/Brindlemoor.exe"
  close_notice_and_expect_companion "$game" close-box-key enter || return 1
  expect_launched "$game" "$(winpath "$game")" 1
}

# --- runner --------------------------------------------------------------------
PASSED=0
FAILED=0
run_case() {  # name
  local function="case_${1//-/_}"
  declare -F "$function" >/dev/null || { echo "unknown case: $1" >&2; FAILED=$((FAILED + 1)); return; }
  CASE_DIR="$WORK/cases/$1"
  CASE_LANG=C
  CASE_ERROR=
  LAUNCHER_PID=
  mkdir -p "$CASE_DIR"
  echo "== $1" >>"$DETAIL"
  "$WINESERVER" -p
  local t0
  t0=$(now_ms)
  "$function"
  local took=$(( $(now_ms) - t0 ))
  if [ -n "$LAUNCHER_PID" ]; then
    kill "$LAUNCHER_PID" 2>/dev/null
    wait "$LAUNCHER_PID" 2>/dev/null
  fi
  # Ends every program of the prefix, stray stubs included, before the next case.
  "$WINESERVER" -k
  "$WINESERVER" -w
  local secs
  secs=$(printf '%d.%01d' $((took / 1000)) $((took % 1000 / 100)))
  if [ -z "$CASE_ERROR" ]; then
    PASSED=$((PASSED + 1))
    echo "PASS $1 (${secs} s)"
  else
    FAILED=$((FAILED + 1))
    echo "FAIL $1 (${secs} s): $CASE_ERROR"
  fi
}

for name in "$@"; do run_case "$name"; done

echo "details: $DETAIL; screenshot: $WORK/startup_window.png; total $(($(date +%s) - START)) s"
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
