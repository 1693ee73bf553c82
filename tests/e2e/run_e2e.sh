#!/bin/bash
# Runs the launcher under wine64 + Xvfb in throwaway game folders and checks,
# through ui_driver, what a person sees and which programs get started.
#
# Usage: run_e2e.sh LAUNCHER_EXE UI_DRIVER_EXE STUB_PROGRAM_EXE [WORK_DIR]
# WORK_DIR (default: e2e-work beside ui_driver) receives the wine prefix, the
# game folders, a log of every driver call (e2e.log) and startup_window.png.
# Prints one line per case and then "N passed, N failed"; exits 1 on any failure.
# Needs: wine (64-bit), Xvfb, xauth, xdpyinfo (x11-utils), /usr/bin/import.
set -u

if [ $# -lt 3 ]; then
  echo "usage: $0 LAUNCHER_EXE UI_DRIVER_EXE STUB_PROGRAM_EXE [WORK_DIR]" >&2
  exit 2
fi
LAUNCHER=$(realpath "$1")
DRIVER=$(realpath "$2")
STUB=$(realpath "$3")
WORK=$(realpath -m "${4:-$(dirname "$DRIVER")/e2e-work}")
for f in "$LAUNCHER" "$DRIVER" "$STUB"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 2; }
done
for tool in wine wineserver Xvfb xauth xdpyinfo /usr/bin/import; do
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

# A started program shows itself in the log within a few hundred ms (process
# start under wine is 150-300 ms); this long a quiet log means nothing started.
SETTLE=1
# How long the notice stays open before we look for an early companion.
HOLD=1

rm -rf "$WORK"
mkdir -p "$WORK/cases"
DETAIL="$WORK/e2e.log"
: >"$DETAIL"

# --- display and wine prefix: one of each per run -----------------------------
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine_session.sh"
trap wine_session_stop EXIT
START=$(date +%s)
wine_session_start "$WORK" || exit 1
echo "prefix ready in $(($(date +%s) - START)) s" >>"$DETAIL"

# --- helpers -------------------------------------------------------------------
winpath() { printf 'Z:%s' "${1//\//\\}"; }
now_ms() { date +%s%3N; }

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
  OUT=$(set -o pipefail; cd "$CASE_DIR" && LANG=C wine "$DRIVER" "$@" 2>>"$DETAIL" | tr -d '\r')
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
    exec wine "$1/launcher.exe" >"$CASE_DIR/launcher.out" 2>&1) &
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

# Creation times of the started programs whose module path is path, one a line.
starts_of() {  # path
  [ -f "$CASE_DIR/started.log" ] || return 0
  WANT="$(winpath "$1")" awk '{ t = $2; sub(/^started [0-9]+ /, ""); if ($0 == ENVIRON["WANT"]) print t }' \
    "$CASE_DIR/started.log"
}
start_count() { starts_of "$1" | grep -c . ; }
log_count() {
  if [ -f "$CASE_DIR/started.log" ]; then grep -c . "$CASE_DIR/started.log"; else echo 0; fi
}

wait_started() {  # path timeout-s: until path shows in the log
  local deadline=$(($(now_ms) + $2 * 1000))
  until [ "$(start_count "$1")" -gt 0 ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { fail "$(basename "$1") not started within $2 s"; return 1; }
    sleep 0.05
  done
}

expect_started() {  # path times
  expect_eq "$(basename "$1") starts" "$(start_count "$1")" "$2"
}

expect_log_lines() {  # count
  expect_eq "programs started in all" "$(log_count)" "$1" || { cat "$CASE_DIR/started.log" >>"$DETAIL"; return 1; }
}

# The notice after a click on NORMAL, the game's start before it, nothing else yet.
expect_notice() {  # game-path or "" when the game is missing
  local sent box
  sent=$(field click sent)
  [ -n "$sent" ] || sent=$(field double-click sent)
  box=$(field box found)
  expect_eq "notice title" "$(field box title)" "$BOX_TITLE"
  expect_eq "notice text" "$(field box text)" "$NOTICE"
  expect_eq "notice buttons" "$(field box buttons)" 1
  expect_eq "notice owned by the window" "$(field box owned-by-window)" 1
  expect_eq "window disabled under the notice" "$(field box window-enabled)" 0
  if [ -n "$1" ]; then
    local game
    game=$(starts_of "$1" | head -1)
    [ -n "$game" ] || { fail "game not started when the notice showed"; return 1; }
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

close_notice_and_expect_companion() {  # game-dir
  sleep "$HOLD"
  expect_started "$1/drm/common/Open_normal.exe" 0 || return 1
  drv find-window "$TITLE" 2000 wait-box 0 close-box wait-gone 5000 wait-exit 5000 || return 1
  local pressed
  pressed=$(field close-box pressed)
  expect_eq "driver sees exit code" "$(field exit code)" 0
  wait_launcher 10 || return 1
  expect_eq "launcher exit status" "$LAUNCHER_RC" 0
  wait_started "$1/drm/common/Open_normal.exe" 5 || return 1
  expect_started "$1/drm/common/Open_normal.exe" 1
  local companion
  companion=$(starts_of "$1/drm/common/Open_normal.exe" | head -1)
  echo "  notice button pressed to companion created $(((companion - pressed) / 10000)) ms" >>"$DETAIL"
  expect_lt "companion started after the notice closed" "$pressed" "$companion"
}

# --- cases ---------------------------------------------------------------------

# The window as a person sees it under LANG=C, its buttons from common controls 6;
# closing it starts nothing.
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
  done <<EOF
$LABEL 32,16,136x40 -
$NORMAL 24,72,72x32 Button
$HARD 136,72,72x32 Button
EOF
  # The manifest binds the common controls 6 to the whole process.
  drv find-window "$TITLE" 2000 check-comctl6 || fail "buttons are not common controls 6"
  /usr/bin/import -window root "$WORK/startup_window.png" >>"$DETAIL" 2>&1 || fail "screenshot failed"
  close_window_and_expect_nothing_started
}

# Game, then notice; the companion only once the notice is closed; exit 0.
case_normal_launch() {
  local game="$CASE_DIR/game"
  make_game "$game"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 click "$NORMAL" wait-box 5000 || return 1
  expect_notice "$game/Brindlemoor.exe"
  expect_started "$game/Brindlemoor.exe" 1
  close_notice_and_expect_companion "$game" || return 1
  sleep "$SETTLE"
  expect_started "$game/Brindlemoor.exe" 1
  expect_log_lines 2
}

# No game file: the notice still shows, the companion still starts.
case_missing_game() {
  local game="$CASE_DIR/game"
  make_game "$game" without-game
  start_launcher "$game"
  drv find-window "$TITLE" 20000 click "$NORMAL" wait-box 5000 || return 1
  expect_notice ""
  close_notice_and_expect_companion "$game" || return 1
  sleep "$SETTLE"
  expect_log_lines 1
}

# A blank in the run directory: an unquoted command line would run "My.exe".
case_blank_in_path() {
  local game="$CASE_DIR/My Games"
  make_game "$game"
  cp "$STUB" "$CASE_DIR/My.exe"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 click "$NORMAL" wait-box 5000 || return 1
  expect_started "$CASE_DIR/My.exe" 0
  expect_notice "$game/Brindlemoor.exe"
  close_notice_and_expect_companion "$game" || return 1
  sleep "$SETTLE"
  expect_started "$CASE_DIR/My.exe" 0
  expect_started "$game/Brindlemoor.exe" 1
  expect_log_lines 2
}

# Chinese characters (all in code page 936) in the run directory. Wine cannot
# reach a folder with a non-ASCII Unix name under LANG=C (it fails to load the
# program before it runs), so this runs under C.UTF-8, still no Chinese locale.
case_chinese_dir() {
  local game="$CASE_DIR/$CHINESE_DIR"
  CASE_LANG=C.UTF-8
  make_game "$game"
  start_launcher "$game"
  drv find-window "$TITLE" 20000 click "$NORMAL" wait-box 5000 || return 1
  expect_notice "$game/Brindlemoor.exe"
  close_notice_and_expect_companion "$game" || return 1
  sleep "$SETTLE"
  expect_log_lines 2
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

# --- runner --------------------------------------------------------------------
PASSED=0
FAILED=0
run_case() {  # name function
  CASE_DIR="$WORK/cases/$1"
  CASE_LANG=C
  CASE_ERROR=
  LAUNCHER_PID=
  mkdir -p "$CASE_DIR"
  echo "== $1" >>"$DETAIL"
  wineserver -p
  local t0
  t0=$(now_ms)
  "$2"
  local took=$(( $(now_ms) - t0 ))
  if [ -n "$LAUNCHER_PID" ]; then
    kill "$LAUNCHER_PID" 2>/dev/null
    wait "$LAUNCHER_PID" 2>/dev/null
  fi
  # Ends every program of the prefix, stray stubs included, before the next case.
  wineserver -k
  wineserver -w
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

run_case window case_window
run_case normal-launch case_normal_launch
run_case missing-game case_missing_game
run_case blank-in-path case_blank_in_path
run_case chinese-dir case_chinese_dir
run_case double-click case_double_click
run_case hard-notice case_hard_notice

echo "details: $DETAIL; screenshot: $WORK/startup_window.png; total $(($(date +%s) - START)) s"
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
