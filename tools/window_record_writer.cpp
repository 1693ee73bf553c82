// Writes the stored window definition record field by field: words stored
// byte by byte little-endian, no fill and no alignment, lengths, record sizes
// and offsets computed from what was written.
#include "tools/window_record_writer.h"

#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kHeaderSize = 0x24;
constexpr uint32_t kUnitTableBytesAt = 0x20;

// Constants of the stored record: the layer reads past them and relies on
// none, but a record is only the stored one with exactly these bytes.
constexpr uint32_t kWindowTableLength = 8;  // one window entry
constexpr uint32_t kWindowEntrySecondWord = 0x024bb640;
constexpr uint32_t kWindowWords[4] = {0, 0x19010005, 0, 0};
constexpr uint32_t kTailWordBeforeZeroRun = 4;

class RecordBuilder {
 public:
  explicit RecordBuilder(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  void Word(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
  }
  void SignedWord(int32_t value) { Word(static_cast<uint32_t>(value)); }
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void Zeros(uint32_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void Bytes(const uint8_t* data, uint32_t count) {
    if (count != 0) bytes_.insert(bytes_.end(), data, data + count);
  }
  void Bytes(ByteView view) { Bytes(view.data, view.size); }
  void Text(ByteView view) {
    Bytes(view);
    Byte(0);
  }
  void Counted(ByteView view) {
    Word(view.size);
    Bytes(view);
  }

  size_t Position() const { return bytes_.size(); }
  void WordAt(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

 private:
  std::vector<uint8_t>& bytes_;
};

uint32_t PropertyWordsOf(uint32_t unitType) {
  switch (unitType) {
    case kUnitTypeWindow:
      return kWindowPropertyWords;
    case kUnitTypeButton:
      return kButtonPropertyWords;
    case kUnitTypeTransparentLabel:
      return kLabelPropertyWords;
    default:
      return 0;
  }
}

bool HoldsNul(ByteView text) { return text.size != 0 && std::memchr(text.data, 0, text.size) != nullptr; }

bool Storable(const WindowDefinition& definition) {
  if (definition.unitCount == 0 || definition.unitCount > kMaxUnits) return false;
  for (uint32_t k = 0; k < definition.unitCount; ++k) {
    const UnitDefinition& unit = definition.units[k];
    if ((unit.unitType == kUnitTypeWindow) != (k == 0)) return false;
    const uint32_t words = PropertyWordsOf(unit.unitType);
    if (words == 0 || unit.propertyWordCount != words) return false;
    if (unit.bindingCount > kMaxBindings) return false;
    if (HoldsNul(unit.name) || HoldsNul(unit.comment)) return false;
  }
  return true;
}

// LOGFONTA, 60 bytes in its Windows order.
void WriteFont(RecordBuilder& out, const FontDefinition& font) {
  out.Word(kFontBlockSize);
  out.SignedWord(font.height);
  out.SignedWord(font.width);
  out.SignedWord(font.escapement);
  out.SignedWord(font.orientation);
  out.SignedWord(font.weight);
  out.Byte(font.italic);
  out.Byte(font.underline);
  out.Byte(font.strikeOut);
  out.Byte(font.charSet);
  out.Byte(font.outPrecision);
  out.Byte(font.clipPrecision);
  out.Byte(font.quality);
  out.Byte(font.pitchAndFamily);
  out.Bytes(font.faceName, sizeof font.faceName);
}

void WritePropertyBlock(RecordBuilder& out, const UnitDefinition& unit) {
  for (uint32_t i = 0; i < unit.propertyWordCount; ++i) out.Word(unit.propertyWords[i]);
  if (unit.unitType == kUnitTypeWindow) {
    out.Counted(unit.icon);
    out.Word(0);
    out.Counted(unit.caption);
    out.Word(0);
  } else {
    WriteFont(out, unit.font);
    out.Counted(unit.caption);
  }
}

// The record size word in front, then the head, the tail and the property block.
void WriteUnit(RecordBuilder& out, const UnitDefinition& unit) {
  const size_t sizeAt = out.Position();
  out.Word(0);  // record size, set once the record is written
  out.Word(unit.unitType);
  out.Zeros(20);
  out.Text(unit.name);
  out.Text(unit.comment);

  out.Word(0);
  out.SignedWord(unit.left);
  out.SignedWord(unit.top);
  out.SignedWord(unit.width);
  out.SignedWord(unit.height);
  out.Word(0);
  out.Word(0);
  out.Word(0);
  out.Word(kTailWordBeforeZeroRun);
  out.Zeros(9);
  out.Word(unit.flags);
  out.Word(0);
  out.Word(unit.bindingCount);
  for (uint32_t i = 0; i < unit.bindingCount; ++i) {
    out.SignedWord(unit.bindings[i].eventIndex);
    out.Word(unit.bindings[i].handlerRef);
  }
  out.Zeros(20);
  WritePropertyBlock(out, unit);
  out.WordAt(sizeAt, static_cast<uint32_t>(out.Position() - sizeAt - 4));
}

}  // namespace

std::vector<uint8_t> WriteWindowRecord(const WindowDefinition& definition) {
  if (!Storable(definition)) return {};
  const uint32_t n = definition.unitCount;

  // Sized up front so that a record past 4 GiB is refused before it is built.
  uint64_t estimate = kHeaderSize + 8ull * n;
  for (uint32_t k = 0; k < n; ++k) {
    const UnitDefinition& unit = definition.units[k];
    estimate += 0x200ull + unit.name.size + unit.comment.size + unit.caption.size + unit.icon.size;
  }
  if (estimate > std::numeric_limits<uint32_t>::max()) return {};

  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(estimate));
  RecordBuilder out(bytes);
  out.Word(kWindowTableLength);
  out.Word(definition.windowId);
  out.Word(kWindowEntrySecondWord);
  for (uint32_t word : kWindowWords) out.Word(word);
  out.Word(n);
  out.Word(0);  // unit table byte count, set at the end
  for (uint32_t k = 0; k < n; ++k) out.Word(definition.units[k].unitId);
  const size_t offsetsAt = out.Position();
  out.Zeros(4 * n);  // unit record offsets, set as each record is placed

  const size_t unitsStart = out.Position();
  for (uint32_t k = 0; k < n; ++k) {
    out.WordAt(offsetsAt + 4 * k, static_cast<uint32_t>(out.Position() - unitsStart));
    WriteUnit(out, definition.units[k]);
  }
  out.WordAt(kUnitTableBytesAt, static_cast<uint32_t>(out.Position() - kHeaderSize));
  return bytes;
}
