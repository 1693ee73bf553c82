// Load time of the stored window record: ReadWindowRecord on StartupWindow's
// record as the build wrote it, and on one whose icon is four times larger.
// The reader views the icon in place, so the two should take the same time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "launcher/startup_window.h"
#include "runtime/window_record.h"
#include "tests/support/icon_file.h"
#include "tools/window_record_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test_support::IconFile;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ByteView View(const Bytes& bytes) { return ByteView{bytes.data(), static_cast<uint32_t>(bytes.size())}; }

void LoadRecord(benchmark::State& state, const Bytes& record) {
  if (record.empty()) {
    state.SkipWithError("no record to load");
    return;
  }
  WindowDefinition definition;
  for (auto _ : state) {
    const RecordResult result = ReadWindowRecord(View(record), &definition);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
    if (!result.ok) {
      state.SkipWithError(result.what);
      break;
    }
  }
  state.counters["record_bytes"] = static_cast<double>(record.size());
  state.counters["icon_bytes"] = static_cast<double>(definition.units[0].icon.size);
}

void BM_LoadStartupWindowRecord(benchmark::State& state) {
  static const Bytes record = ReadFile(WINDOW_RECORD_PATH);
  LoadRecord(state, record);
}
BENCHMARK(BM_LoadStartupWindowRecord);

void BM_LoadRecordWithFourTimesTheIcon(benchmark::State& state) {
  static const Bytes icon = IconFile(1024);  // 4,325,438 bytes against 1,081,406
  static const Bytes record = WriteWindowRecord(StartupWindowDefinition(View(icon)));
  LoadRecord(state, record);
}
BENCHMARK(BM_LoadRecordWithFourTimesTheIcon);

}  // namespace
