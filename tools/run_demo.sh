#!/usr/bin/env bash
# The launcher's main job in a demo game folder whose game and companion are
# stub programs that log their start. With a display, a person uses the window;
# without one, it runs under Xvfb, a scripted person clicks "困难难度" and then
# "普通难度", screenshots land beside the folder, and what happened is printed
# and written to driver.log, one readable line per step.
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
log="$work/driver.log"
rm -rf "$game" "$work"/*.png "$work/started.log" "$log"
mkdir -p "$game/drm/common"
cp "$launcher" "$game/launcher.exe"
cp "$stub" "$game/Brindlemoor.exe"
cp "$stub" "$game/drm/common/Open_normal.exe"
export E2E_LOG="Z:${work//\//\\}\\started.log"

echo "showing $launcher"
echo "  copied into the demo game folder $game, beside stub programs that stand in for the game and its companion"
[[ $launcher == */win32/* ]] &&
  echo "  this is the shipping 32-bit executable: the one file a player copies into the game folder"

# The driver prints texts as \uXXXX escapes; the log says each step in words.
read -r -d '' narrator <<'PY'
import re, sys

def text(s):
    s = re.sub(r"\\u([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), s)
    # A line break inside a text is said in words, where it stands.
    said = []
    for i, part in enumerate(s.split("\r\n")):
        if i:
            said.append("followed by CR LF (a line break)")
        if part or i == 0:
            said.append('"' + part + '"')
    return " ".join(said)

lines = [line.split() for line in sys.stdin if line.strip()]
for i, words in enumerate(lines):
    # Closing a box names it again first: say so once.
    if words[0] == "box" and i + 1 < len(lines) and lines[i + 1][0] == "close-box":
        continue
    kind, f = words[0], dict(w.split("=", 1) for w in words[1:] if "=" in w)
    if kind == "window" and "title" in f:
        print(f'window {text(f["title"])} shown at {f["rect"]}')
    elif kind == "child":
        print(f'  {f["class"]} {text(f["text"])} at {f["rect"]}')
    elif kind in ("click", "double-click"):
        print(f'the user clicks {text(f["text"])}')
    elif kind == "box":
        print(f'a message box appears: title {text(f["title"])}, text {text(f["text"])}')
    elif kind == "close-box":
        print("the user closes the box with its button")
    elif kind == "window-gone":
        print("the window is gone")
    elif kind == "exit":
        print(f'the launcher ends with exit code {f["code"]}')
    elif kind == "error":
        print("driver error: " + " ".join(words[1:]))
PY
narrate() { PYTHONIOENCODING=utf-8 python3 -c "$narrator"; }

trap wine_session_stop EXIT
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  echo "preparing wine (the first time takes about half a minute)..."
  wine_session_start "$work" use-display || exit 1
  echo "the launcher's window is open on your display: choose a difficulty"
  "$WINE" "$game/launcher.exe" >"$work/launcher.out" 2>&1
  code=$?
else
  echo "no display: running under Xvfb with a scripted user (preparing wine takes about half a minute the first time)"
  wine_session_start "$work" || exit 1
  "$WINE" "$game/launcher.exe" >"$work/launcher.out" 2>&1 &
  pid=$!
  drive() { "$WINE" "$driver" "$@" 2>>"$work/driver.err" | tr -d '\r' | narrate | tee -a "$log" | sed 's/^/  /'; }
  shot() { /usr/bin/import -window root "$work/$1.png" && echo "  screenshot: $work/$1.png"; }
  drive find-window "$title" 30000 dump && shot startup_window
  drive find-window "$title" 2000 click "$hard" wait-box 5000 && shot hard_notice
  drive find-window "$title" 2000 close-box
  drive find-window "$title" 2000 click "$normal" wait-box 5000 && shot launch_notice
  drive find-window "$title" 2000 close-box wait-gone 5000
  wait "$pid"
  code=$?
fi
sleep 1
{
  echo "programs started, in order:"
  if [ -f "$work/started.log" ]; then cut -f3 "$work/started.log" | sed 's/^/  /'; else echo "  none"; fi
  echo "launcher exit code: $code"
} | tee -a "$log"
[ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] || echo "this run, step by step: $log"
