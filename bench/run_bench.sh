#!/usr/bin/env bash
# Measures the launcher against the bare reference window and prints the three
# figures with their limits: start-to-window under wine64 + Xvfb, the shipping
# executable's size beyond its record and icon, and the record load time with a
# four times larger icon. `bash build.sh bench` runs it after the three builds.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
builds=${BENCH_BUILDS:-$build}  # where the three builds are
pairs=${BENCH_PAIRS:-25}  # alternating launcher/reference pairs; at least 15
work="$build/bench-wine"
python=/usr/bin/python3

launcher64="$builds/win64/launcher/launcher.exe"
reference64="$builds/win64/bench/reference/reference_window.exe"
launcher32="$builds/win32/launcher/launcher.exe"
reference32="$builds/win32/bench/reference/reference_window.exe"
record="$builds/native/startup_window.rec"
driver="$builds/win64/tests/e2e/ui_driver.exe"
# 启动游戏, the title both windows carry, as the UI driver takes texts.
title='\u542f\u52a8\u6e38\u620f'

for file in "$launcher64" "$reference64" "$launcher32" "$reference32" "$record" "$driver"; do
  if [[ ! -f $file ]]; then
    echo "bench: $file is missing; build first (the reference comes from bench/reference)" >&2
    exit 1
  fi
done
((pairs >= 15)) || { echo "bench: BENCH_PAIRS must be at least 15" >&2; exit 2; }
mkdir -p "$work"

# --- wine: one display, one prefix and one wineserver for every run ---------

. "$root/tools/wine_session.sh"
trap wine_session_stop EXIT
export LANG=C.UTF-8
echo "wine prefix: $WINE_SESSION_PREFIX (made on first use, about half a minute)"
wine_session_start "$work"
# A persistent server keeps the desktop and the system processes up between
# runs, so every run starts the program and nothing else.
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w
"$WINESERVER" -p

# --- one run: start the program with the driver already watching -------------

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# Waits up to $3 seconds for a line matching $2 in file $1.
wait_for_line() {
  local deadline=$(($(now_us) + $3 * 1000000))
  until grep -q "$2" "$1" 2>/dev/null; do
    (($(now_us) < deadline)) || return 1
    sleep 0.005
  done
}

# FILETIME (100 ns since 1601) to microseconds since 1970, the clock of EPOCHREALTIME.
filetime_us() { echo $((($1 - 116444736000000000) / 10)); }

# Prints "start_to_window_us peak_kb driver_start_us" for one run of $1, or fails.
one_run() {
  local exe=$1 out="$work/driver.out" started="$work/started"
  : >"$out"
  # The driver is up and polling before the program starts, and this shell
  # only waits for it: nothing of ours runs while the program comes up.
  local driver_started
  driver_started=$(now_us)
  (exec "$WINE" "$driver" find-window "$title" 20000 >"$out" 2>"$work/driver.err") &
  local driver_pid=$!
  # Wine maps its display driver as the driver's user32 starts, just before
  # its main function (seen here: 10 ms before its first line of output); its
  # first look for the window follows at once.
  wait_for_line "/proc/$driver_pid/maps" 'winex11' 20 || { echo "bench: the driver did not start" >&2; return 1; }
  local driver_ready
  driver_ready=$(now_us)
  sleep 0.05
  (now_us >"$started"; exec "$WINE" "$exe" >"$work/program.out" 2>&1) &
  local program_pid=$!
  if ! wait "$driver_pid"; then
    echo "bench: no window from $exe: $(cat "$out")" >&2
    kill "$program_pid" 2>/dev/null || true
    return 1
  fi
  # The wine commands exec into the process that runs the program, so this
  # Linux process's high-water mark is the program's peak resident memory.
  local peak="-"
  if [[ $(tr '\0' ' ' <"/proc/$program_pid/cmdline" 2>/dev/null) == *"$(basename "$exe")"* ]]; then
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$program_pid/status" 2>/dev/null || echo "-")
  fi
  # Closed from its title bar as a person would; both programs end with 0.
  if ! "$WINE" "$driver" find-window "$title" 5000 close-window wait-exit 10000 >"$work/close.out" 2>&1; then
    echo "bench: could not close $exe: $(cat "$work/close.out")" >&2
    kill "$program_pid" 2>/dev/null || true
    return 1
  fi
  wait "$program_pid" || { echo "bench: $exe did not end with 0" >&2; return 1; }
  local found
  found=$(sed -n 's/^window .* found=\([0-9]*\).*/\1/p' "$out")
  echo "$(($(filetime_us "$found") - $(cat "$started"))) ${peak:--} $((driver_ready - driver_started))"
}

# --- start-to-window, alternating ---------------------------------------------

echo "start-to-window: $pairs pairs under wine64 on $DISPLAY (first pair unrecorded, to warm caches)"
runs="$work/runs.tsv"
: >"$runs"
one_run "$launcher64" >/dev/null || exit 1
one_run "$reference64" >/dev/null || exit 1
for i in $(seq 1 "$pairs"); do
  # Alternate which program goes first, so drift in the machine's load falls on both.
  if ((i % 2)); then order=(launcher reference); else order=(reference launcher); fi
  for name in "${order[@]}"; do
    exe=$launcher64
    [[ $name == reference ]] && exe=$reference64
    result=$(one_run "$exe") || exit 1
    echo "$i $name $result" >>"$runs"
  done
done

# --- the record load benchmark, in its own optimised build without sanitizers ---

load_json="$work/record_load.json"
load_note="no record_load_bench target in the native build: not measured"
rm -f "$load_json"
bench_native="$build/bench-native"
targets=""
if cmake -S "$root" -B "$bench_native" -DLAUNCHER_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release \
    >"$work/bench-native.log" 2>&1; then
  targets=$(cmake --build "$bench_native" --target help 2>/dev/null || true)
else
  load_note="the native benchmark build did not configure: see $work/bench-native.log"
fi
if grep -qw record_load_bench <<<"$targets"; then
  if cmake --build "$bench_native" -j "$(nproc)" --target record_load_bench >>"$work/bench-native.log" 2>&1; then
    load_bench=$(find "$bench_native" -type f -name record_load_bench -perm -u+x | head -n 1)
    "$load_bench" --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      >"$load_json" 2>"$work/record_load.err" ||
      { load_note="record_load_bench failed: see $work/record_load.err"; rm -f "$load_json"; }
  else
    load_note="record_load_bench did not build: see $work/bench-native.log"
  fi
fi

# --- report -------------------------------------------------------------------

"$python" - "$runs" "$launcher32" "$reference32" "$record" "$load_json" "$load_note" <<'EOF'
import json, os, statistics, sys
import pefile

runs_path, launcher32, reference32, record_path, load_json, load_note = sys.argv[1:7]

def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]

runs = {"launcher": {}, "reference": {}}
memory = {"launcher": [], "reference": []}
driver_start = []
for line in open(runs_path):
    pair, name, us, peak, driver_us = line.split()
    runs[name][int(pair)] = int(us) / 1000
    if peak != "-":
        memory[name].append(int(peak))
    driver_start.append(int(driver_us) / 1000)

print("\n== start-to-window under wine64 (ms, wine process start to the shown, idle window)")
for name in ("launcher", "reference"):
    ms = list(runs[name].values())
    low, high = quartiles(ms)
    print(f"{name:10} n={len(ms)}  median {statistics.median(ms):7.1f}  "
          f"min {min(ms):7.1f}  max {max(ms):7.1f}  IQR {low:.1f}-{high:.1f}")
pairs = sorted(set(runs["launcher"]) & set(runs["reference"]))
ratios = [runs["launcher"][p] / runs["reference"][p] for p in pairs]
low, high = quartiles(ratios)
ratio = statistics.median(ratios)
print(f"ratio launcher/reference, median of {len(ratios)} pairs: {ratio:.3f}  (IQR {low:.3f}-{high:.3f})")
print(f"(wine's own start of a console program, the driver's up to its main, for scale: "
      f"median {statistics.median(driver_start):.1f} ms)")

print("\n== peak memory (VmHWM of the Linux process that runs the exe, read while its window is shown)")
for name in ("launcher", "reference"):
    kb = memory[name]
    if kb:
        print(f"{name:10} median {statistics.median(kb):8.0f} KiB  min {min(kb)}  max {max(kb)}")
    else:
        print(f"{name:10} could not be read")

print("\n== sizes of the 32-bit executables (stripped)")
launcher_size = os.path.getsize(launcher32)
reference_size = os.path.getsize(reference32)
record_size = os.path.getsize(record_path)
pe = pefile.PE(launcher32, fast_load=True)
pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
icon_size = None
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []:
    if kind.id != pefile.RESOURCE_TYPE["RT_ICON"]:
        continue
    for entry in kind.directory.entries:
        if entry.id == 1:
            icon_size = sum(language.data.struct.Size for language in entry.directory.entries)
if icon_size is None:
    sys.exit("bench: the launcher has no RT_ICON 1")
overhead = launcher_size - record_size - icon_size
print(f"launcher  {launcher_size:9} bytes  ({launcher_size / 1024:.1f} KiB)")
print(f"reference {reference_size:9} bytes  ({reference_size / 1024:.1f} KiB)")
print(f"record    {record_size:9} bytes, RT_ICON 1 {icon_size} bytes")
print(f"launcher overhead = size - record - RT_ICON 1 = {overhead} bytes ({overhead / 1024:.1f} KiB); "
      f"beyond the reference: {(overhead - reference_size) / 1024:.1f} KiB")

print("\n== record load (Google Benchmark, native Release build without sanitizers)")
load_ratio = None
if os.path.exists(load_json) and os.path.getsize(load_json) > 0:
    medians = {}
    for b in json.load(open(load_json))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b["real_time"]
            print(f"{b['run_name']:40} median {b['real_time']:10.1f} {b['time_unit']}")
    large = [n for n in medians if "4x" in n.lower() or "four" in n.lower()]
    real = [n for n in medians if n not in large]
    if len(large) == 1 and len(real) == 1:
        load_ratio = medians[large[0]] / medians[real[0]]
        print(f"4x icon / real icon: {load_ratio:.3f}")
    else:
        print("cannot tell the 4x icon's benchmark from the real one's by name")
else:
    print(load_note)

print("\n== figures against their limits")
def verdict(ok):
    return "ok" if ok else "NOT MET"
print(f"start-to-window ratio launcher/reference  {ratio:.3f}  limit 1.10   {verdict(ratio <= 1.10)}")
print(f"launcher overhead (32-bit)   {overhead / 1024:8.1f} KiB  limit 96 KiB {verdict(overhead <= 96 * 1024)}")
if load_ratio is None:
    print("record load 4x icon / real            not measured  limit 1.2")
else:
    print(f"record load 4x icon / real        {load_ratio:.3f}  limit 1.2    {verdict(load_ratio <= 1.2)}")
EOF
