// Reads a stored window definition record field by field. Every count, length
// and offset is checked against the bytes really there before it is used;
// texts and the icon stay views into the record. No heap, no exceptions: this
// is compiled into the small Windows executable as well.
#include "runtime/window_record.h"

#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = 0x24;
constexpr uint32_t kUnitCountAt = 0x1c;
constexpr uint32_t kUnitTableBytesAt = 0x20;
constexpr uint32_t kWindowTableLength = 8;  // one window entry
constexpr uint32_t kBindingSize = 8;

// Reads little-endian fields in order, never past a limit that the caller may
// narrow to one unit record. The first failure sticks and later reads give
// zeros and empty views, so a run of reads needs one check at its end. Bounds
// are compared as "count > limit - position", which cannot overflow because
// the position never passes the limit.
class FieldReader {
 public:
  explicit FieldReader(ByteView bytes) : data_(bytes.data), size_(bytes.size), limit_(bytes.size) {}

  uint32_t Word(const char* truncated) {
    if (!Take(4, truncated)) return 0;
    const uint8_t* p = data_ + position_ - 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }

  int32_t SignedWord(const char* truncated) { return static_cast<int32_t>(Word(truncated)); }

  ByteView Bytes(uint32_t count, const char* truncated) {
    if (!Take(count, truncated)) return ByteView{};
    return ByteView{data_ + position_ - count, count};
  }

  void Skip(uint32_t count, const char* truncated) { Take(count, truncated); }

  // A length word and that many bytes; a length past the limit is reported at
  // the length word, the field that is wrong.
  ByteView Counted(const char* truncated, const char* pastEnd) {
    const uint32_t lengthAt = position_;
    const uint32_t length = Word(truncated);
    if (Failed()) return ByteView{};
    if (length > Left()) {
      Fail(pastEnd, lengthAt);
      return ByteView{};
    }
    return Bytes(length, truncated);
  }

  // Bytes up to a NUL, which is consumed but not part of the view.
  ByteView Text(const char* unterminated) {
    if (Failed()) return ByteView{};
    const uint32_t start = position_;
    const void* nul = Left() == 0 ? nullptr : std::memchr(data_ + start, 0, Left());
    if (nul == nullptr) {
      Fail(unterminated, start);
      return ByteView{};
    }
    const uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (data_ + start));
    position_ += length + 1;
    return ByteView{data_ + start, length};
  }

  void Fail(const char* what, uint32_t at) {
    if (what_ != nullptr) return;
    what_ = what;
    where_ = at;
  }

  bool Failed() const { return what_ != nullptr; }
  uint32_t Position() const { return position_; }
  uint32_t Left() const { return limit_ - position_; }
  uint32_t Size() const { return size_; }

  // Callers check that position <= limit <= size before moving either.
  void MoveTo(uint32_t position) { position_ = position; }
  void LimitTo(uint32_t limit) { limit_ = limit; }

  RecordResult Result() const { return RecordResult{what_ == nullptr, what_, where_}; }

 private:
  bool Take(uint32_t count, const char* truncated) {
    if (Failed()) return false;
    if (count > Left()) {
      Fail(truncated, position_);
      return false;
    }
    position_ += count;
    return true;
  }

  const uint8_t* data_;
  uint32_t size_;
  uint32_t limit_;
  uint32_t position_ = 0;
  const char* what_ = nullptr;
  uint32_t where_ = 0;
};

void ReadPropertyWords(FieldReader& in, uint32_t count, UnitDefinition& unit) {
  unit.propertyWordCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    unit.propertyWords[i] = in.Word("unit record ends inside the property words");
  }
}

// The length word 60 and a LOGFONTA in its Windows layout.
void ReadFont(FieldReader& in, UnitDefinition& unit) {
  const uint32_t lengthAt = in.Position();
  const uint32_t length = in.Word("unit record ends inside the font block length");
  if (length != kFontBlockSize) in.Fail("font block length is not 60", lengthAt);
  FontDefinition& font = unit.font;
  font.height = in.SignedWord("unit record ends inside the font");
  font.width = in.SignedWord("unit record ends inside the font");
  font.escapement = in.SignedWord("unit record ends inside the font");
  font.orientation = in.SignedWord("unit record ends inside the font");
  font.weight = in.SignedWord("unit record ends inside the font");
  const ByteView styles = in.Bytes(8, "unit record ends inside the font");
  const ByteView face = in.Bytes(sizeof font.faceName, "unit record ends inside the font");
  if (in.Failed()) return;
  font.italic = styles.data[0];
  font.underline = styles.data[1];
  font.strikeOut = styles.data[2];
  font.charSet = styles.data[3];
  font.outPrecision = styles.data[4];
  font.clipPrecision = styles.data[5];
  font.quality = styles.data[6];
  font.pitchAndFamily = styles.data[7];
  // The whole field, bytes after the NUL included, so that it stores back as it came.
  std::memcpy(font.faceName, face.data, sizeof font.faceName);
  unit.hasFont = true;
}

void ReadWindowProperties(FieldReader& in, UnitDefinition& unit) {
  ReadPropertyWords(in, kWindowPropertyWords, unit);
  unit.icon = in.Counted("unit record ends inside the icon length", "icon length past the end of the unit record");
  in.Skip(4, "unit record ends inside the word after the icon");
  unit.caption =
      in.Counted("unit record ends inside the title length", "title length past the end of the unit record");
  in.Skip(4, "unit record ends inside the word after the title");
}

void ReadControlProperties(FieldReader& in, uint32_t propertyWords, UnitDefinition& unit) {
  ReadPropertyWords(in, propertyWords, unit);
  ReadFont(in, unit);
  unit.caption =
      in.Counted("unit record ends inside the caption length", "caption length past the end of the unit record");
}

// One unit record, from its type word to the limit the caller set at its end.
void ReadUnit(FieldReader& in, bool first, UnitDefinition& unit) {
  const uint32_t typeAt = in.Position();
  unit.unitType = in.Word("unit record ends inside the unit type");
  if (in.Failed()) return;
  const bool window = unit.unitType == kUnitTypeWindow;
  if (window != first) {
    in.Fail(first ? "first unit is not a window" : "window unit after the first", typeAt);
    return;
  }
  if (!window && unit.unitType != kUnitTypeButton && unit.unitType != kUnitTypeTransparentLabel) {
    in.Fail("unknown unit type", typeAt);
    return;
  }
  in.Skip(20, "unit record ends inside the reserved bytes after the type");
  unit.name = in.Text("name runs past the end of the unit record");
  unit.comment = in.Text("comment runs past the end of the unit record");

  in.Skip(4, "unit record ends inside the word ahead of the rectangle");
  unit.left = in.SignedWord("unit record ends inside the rectangle");
  unit.top = in.SignedWord("unit record ends inside the rectangle");
  unit.width = in.SignedWord("unit record ends inside the rectangle");
  unit.height = in.SignedWord("unit record ends inside the rectangle");
  in.Skip(16, "unit record ends inside the words after the rectangle");
  in.Skip(9, "unit record ends inside the nine zero bytes");
  unit.flags = in.Word("unit record ends inside the flags word");
  in.Skip(4, "unit record ends inside the word after the flags word");

  const uint32_t countAt = in.Position();
  const uint32_t bindingCount = in.Word("unit record ends inside the binding count");
  if (bindingCount > kMaxBindings) {
    in.Fail("binding count over the limit", countAt);
  } else if (bindingCount > in.Left() / kBindingSize) {
    in.Fail("bindings run past the end of the unit record", countAt);
  }
  if (in.Failed()) return;
  unit.bindingCount = bindingCount;
  for (uint32_t i = 0; i < bindingCount; ++i) {
    unit.bindings[i].eventIndex = in.SignedWord("unit record ends inside the bindings");
    unit.bindings[i].handlerRef = in.Word("unit record ends inside the bindings");
  }
  in.Skip(20, "unit record ends inside the reserved bytes after the bindings");

  if (window) {
    ReadWindowProperties(in, unit);
  } else if (unit.unitType == kUnitTypeButton) {
    ReadControlProperties(in, kButtonPropertyWords, unit);
  } else {
    ReadControlProperties(in, kLabelPropertyWords, unit);
  }
  // The property block's last field ends the unit record.
  if (in.Left() != 0) in.Fail("bytes left over at the end of the unit record", in.Position());
}

void ReadRecord(FieldReader& in, WindowDefinition& out) {
  const uint32_t tableLength = in.Word("record ends inside the window table length");
  if (tableLength != kWindowTableLength) in.Fail("window table length is not 8", 0);
  out.windowId = in.Word("record ends inside the window identifier");
  in.Skip(20, "record ends inside the window entry");
  const uint32_t unitCount = in.Word("record ends inside the unit count");
  const uint32_t tableBytes = in.Word("record ends inside the unit table byte count");
  if (in.Failed()) return;

  if (unitCount == 0) {
    in.Fail("unit count is zero", kUnitCountAt);
  } else if (unitCount > kMaxUnits) {
    in.Fail("unit count over the limit", kUnitCountAt);
  } else if (unitCount > in.Left() / 8) {
    in.Fail("unit count too large for the record", kUnitCountAt);
  } else if (tableBytes != in.Size() - kHeaderSize) {
    in.Fail("unit table byte count disagrees with the record's length", kUnitTableBytesAt);
  }
  if (in.Failed()) return;

  out.unitCount = unitCount;
  for (uint32_t k = 0; k < unitCount; ++k) out.units[k].unitId = in.Word("record ends inside the unit identifiers");
  uint32_t offsets[kMaxUnits] = {};
  for (uint32_t k = 0; k < unitCount; ++k) offsets[k] = in.Word("record ends inside the unit record offsets");

  const uint32_t unitsStart = kHeaderSize + 8 * unitCount;
  // The records follow each other with no gap, the first at offset 0.
  uint32_t nextOffset = 0;
  for (uint32_t k = 0; k < unitCount && !in.Failed(); ++k) {
    const uint32_t offsetAt = kHeaderSize + 4 * unitCount + 4 * k;
    if (offsets[k] > in.Size() - unitsStart) {
      in.Fail("unit record offset past the end", offsetAt);
      break;
    }
    if (offsets[k] != nextOffset) {
      in.Fail("unit record offset does not follow the unit before", offsetAt);
      break;
    }
    const uint32_t unitStart = unitsStart + offsets[k];
    in.MoveTo(unitStart);
    const uint32_t recordSize = in.Word("record ends inside a unit record size");
    if (in.Failed()) break;
    if (recordSize > in.Left()) {
      in.Fail("unit record runs past the end of the record", unitStart);
      break;
    }
    const uint32_t unitEnd = in.Position() + recordSize;
    in.LimitTo(unitEnd);
    ReadUnit(in, k == 0, out.units[k]);
    in.LimitTo(in.Size());
    nextOffset = unitEnd - unitsStart;
  }
  if (in.Failed()) return;
  // The unit table byte count equals the record's length (checked above), so
  // this is where a record size that disagrees with it shows.
  if (unitsStart + nextOffset != in.Size()) {
    in.Fail("last unit record ends before the unit table byte count says", unitsStart + nextOffset);
  }
}

}  // namespace

RecordResult ReadWindowRecord(ByteView record, WindowDefinition* out) {
  if (out == nullptr) return RecordResult{false, "no definition to fill", 0};
  *out = WindowDefinition{};
  if (record.data == nullptr && record.size != 0) return RecordResult{false, "record has no bytes", 0};
  FieldReader in(record);
  ReadRecord(in, *out);
  const RecordResult result = in.Result();
  // Never a half-filled definition: a caller that ignores the result finds no unit.
  if (!result.ok) *out = WindowDefinition{};
  return result;
}
