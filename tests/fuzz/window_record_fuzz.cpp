// libFuzzer target for ReadWindowRecord: any bytes must give a clean result,
// and an accepted definition must only view bytes inside the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/window_record.h"

namespace {

volatile uint8_t sink;

void Require(bool holds) {
  if (!holds) std::abort();
}

// Reads every byte of the view, so that AddressSanitizer checks it.
void Touch(ByteView view, const uint8_t* data, size_t size) {
  Require(view.size == 0 || (view.data >= data && view.size <= size - static_cast<size_t>(view.data - data)));
  uint8_t sum = 0;
  for (uint32_t i = 0; i < view.size; ++i) sum = static_cast<uint8_t>(sum + view.data[i]);
  sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static WindowDefinition definition;
  const RecordResult result = ReadWindowRecord(ByteView{data, static_cast<uint32_t>(size)}, &definition);
  if (!result.ok) {
    Require(result.what != nullptr && result.offset <= size && definition.unitCount == 0);
    return 0;
  }
  Require(result.what == nullptr);
  Require(definition.unitCount >= 1 && definition.unitCount <= kMaxUnits);
  Require(definition.units[0].unitType == kUnitTypeWindow);
  for (uint32_t k = 0; k < definition.unitCount; ++k) {
    const UnitDefinition& unit = definition.units[k];
    Require(unit.bindingCount <= kMaxBindings && unit.propertyWordCount <= kMaxPropertyWords);
    Touch(unit.name, data, size);
    Touch(unit.comment, data, size);
    Touch(unit.caption, data, size);
    Touch(unit.icon, data, size);
  }
  return 0;
}
