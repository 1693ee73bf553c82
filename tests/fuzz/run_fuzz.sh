#!/usr/bin/env bash
# Fuzzes the window record reader: builds the libFuzzer target with ASan and
# UBSan, seeds it with the StartupWindow record written around a 1-pixel icon
# (and cuts of it), and runs it for a bounded time. Exits non-zero on a crash.
#
#   WINDOW_RECORD_FUZZ_SECONDS  run time, default 60
#   WINDOW_RECORD_FUZZ_MAX_LEN  largest input tried, default 4096
#   FUZZ_BUILD_DIR              where to build and keep the corpus, default build/fuzz
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${WINDOW_RECORD_FUZZ_SECONDS:-60}
max_len=${WINDOW_RECORD_FUZZ_MAX_LEN:-4096}
mkdir -p "$out/corpus" "$out/seeds" "$out/artifacts"

flags=(-std=c++17 -O1 -g -Wall -Wextra -Werror -fno-omit-frame-pointer -I"$root")
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  "$root/tests/fuzz/window_record_fuzz.cpp" "$root/runtime/window_record.cpp" \
  -o "$out/window_record_fuzz"
clang++ "${flags[@]}" -fsanitize=address,undefined -fno-sanitize-recover=all \
  "$root/tools/make_window_record.cpp" "$root/tools/window_record_writer.cpp" \
  "$root/launcher/startup_window.cpp" -o "$out/make_window_record"

# A valid ICO with one 1 x 1 32-bit image keeps the seeds small: header, one
# directory entry (48-byte image at offset 22), BITMAPINFOHEADER, pixel, mask.
printf '\x00\x00\x01\x00\x01\x00'\
'\x01\x01\x00\x00\x01\x00\x20\x00\x30\x00\x00\x00\x16\x00\x00\x00'\
'\x28\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x01\x00\x20\x00'\
'\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x00\x00\x00'\
'\x40\x80\xc0\xff\x00\x00\x00\x00' > "$out/tiny.ico"
"$out/make_window_record" "$out/tiny.ico" "$out/seeds/startup_window.rec"

seed="$out/seeds/startup_window.rec"
size=$(stat -c %s "$seed")
for cut in 30 36 68 200 353 600 800 $((size - 1)); do
  head -c "$cut" "$seed" > "$out/seeds/cut_$cut.rec"
done

echo "fuzzing ReadWindowRecord for ${seconds}s (inputs up to ${max_len} bytes)"
"$out/window_record_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$out/corpus" "$out/seeds"
echo "window record fuzzer: no crash in ${seconds}s"
