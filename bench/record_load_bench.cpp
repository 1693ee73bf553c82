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
#include "tools/window_record_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutLittleEndian(Bytes& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A valid ICO with one opaque 32-bit image of side x side pixels.
Bytes IconFile(uint32_t side) {
  const uint32_t pixelBytes = side * side * 4;
  const uint32_t maskBytes = (side + 31) / 32 * 4 * side;
  Bytes icon;
  PutLittleEndian(icon, 0, 2);
  PutLittleEndian(icon, 1, 2);  // icon
  PutLittleEndian(icon, 1, 2);  // one image
  PutLittleEndian(icon, side >= 256 ? 0 : side, 1);
  PutLittleEndian(icon, side >= 256 ? 0 : side, 1);
  PutLittleEndian(icon, 0, 2);
  PutLittleEndian(icon, 1, 2);   // planes
  PutLittleEndian(icon, 32, 2);  // bits per pixel
  PutLittleEndian(icon, 40 + pixelBytes + maskBytes, 4);
  PutLittleEndian(icon, 22, 4);
  PutLittleEndian(icon, 40, 4);
  PutLittleEndian(icon, side, 4);
  PutLittleEndian(icon, 2 * side, 4);
  PutLittleEndian(icon, 1, 2);
  PutLittleEndian(icon, 32, 2);
  PutLittleEndian(icon, 0, 4);
  PutLittleEndian(icon, pixelBytes, 4);
  icon.insert(icon.end(), 16, 0);  // resolutions and colour counts
  for (uint32_t i = 0; i < side * side; ++i) PutLittleEndian(icon, 0xff000000u | (i * 2654435761u >> 8), 4);
  icon.insert(icon.end(), maskBytes, 0);
  return icon;
}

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
