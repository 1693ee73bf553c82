#!/usr/bin/env bash
# The launcher's main job in a demo game folder whose game and companion are
# stub programs that log their start. With a display, a person uses the window;
# without one, it runs under Xvfb, a scripted person clicks "困难难度" and then
# "普通难度", screenshots land beside the folder, and what happened is printed.
#
# Usage: run_demo.sh LAUNCHER_EXE STUB_PROGRAM_EXE UI_DRIVER_EXE WORK_DIR
set -uo pipefail

launcher=$(realpath "$1")
stub=$(realpath "$2")
driver=$(realpath "$3")
work=$(realpath -m "$4")
here=$(dirname "${BASH_SOURCE[0]}")
. "$here/wine_session.sh"

title='\u542f\u52a8\u6e38\u620f'   # 启动游戏
normal='\u666e\u901a\u96be\u5ea6'  # 普通难度
hard='\u56f0\u96be\u96be\u5ea6'    # 困难难度

game="$work/game"
rm -rf "$game" "$work"/*.png "$work/started.log"
mkdir -p "$game/drm/common"
cp "$launcher" "$game/launcher.exe"
cp "$stub" "$game/Brindlemoor.exe"
cp "$stub" "$game/drm/common/Open_normal.exe"
export E2E_LOG="Z:${work//\//\\}\\started.log"

trap wine_session_stop EXIT
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  echo "preparing wine (the first time takes about half a minute)..."
  wine_session_start "$work" use-display || exit 1
  echo "launcher running in $game: choose a difficulty in its window"
  wine "$game/launcher.exe" >"$work/launcher.out" 2>&1
  code=$?
else
  echo "no display: running under Xvfb with a scripted user (preparing wine takes about half a minute)"
  wine_session_start "$work" || exit 1
  wine "$game/launcher.exe" >"$work/launcher.out" 2>&1 &
  pid=$!
  drive() { wine "$driver" "$@" 2>>"$work/driver.err" | tr -d '\r' | tee -a "$work/driver.log"; }
  shot() { /usr/bin/import -window root "$work/$1.png" && echo "screenshot: $work/$1.png"; }
  drive find-window "$title" 20000 dump >/dev/null && shot startup_window
  drive find-window "$title" 2000 click "$hard" wait-box 5000 >/dev/null && shot hard_notice
  drive find-window "$title" 2000 close-box >/dev/null
  drive find-window "$title" 2000 click "$normal" wait-box 5000 >/dev/null && shot launch_notice
  drive find-window "$title" 2000 close-box wait-gone 5000 >/dev/null
  wait "$pid"
  code=$?
  echo "what the driver saw: $work/driver.log"
fi
sleep 1
echo "programs started, in order:"
if [ -f "$work/started.log" ]; then sed 's/^started [0-9]* /  /' "$work/started.log"; else echo "  none"; fi
echo "launcher exit code: $code"
