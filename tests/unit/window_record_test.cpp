// The window definition record: the stored StartupWindow's fields at their
// byte offsets, writer -> reader round trips, and malformed records rejected
// with what is wrong and where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "launcher/startup_window.h"
#include "runtime/window_record.h"
#include "tests/support/icon_file.h"
#include "tools/window_record_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every offset figure in the layout test below depends on this icon size, because the window's
// record holds the icon whole.
constexpr uint32_t kLauncherIconSize = 1081406;

// Little-endian 32-bit read; bytes 40 b6 4b 02 give 0x024bb640. at() throws out_of_range past the
// end, which fails the test instead of reading stray memory.
uint32_t WordAt(const Bytes& bytes, uint32_t at) {
  return static_cast<uint32_t>(bytes.at(at)) | static_cast<uint32_t>(bytes.at(at + 1)) << 8 |
         static_cast<uint32_t>(bytes.at(at + 2)) << 16 | static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

// The inverse of WordAt, low byte first, with the same range checks.
void PutWordAt(Bytes& bytes, uint32_t at, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

using test_support::IconFile;
using test_support::PutLittleEndian;

// Returns false only when the file cannot be opened; otherwise it takes every byte as is.
bool ReadFile(const char* path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The launcher's icon file when it is there; otherwise a 512 x 512 one of the
// same layout. The figures below depend on its size alone.
Bytes LauncherIcon() {
  Bytes icon;
  // The layout test asserts this icon's size equals kLauncherIconSize, so either source must
  // produce that size.
  if (!ReadFile(LAUNCHER_ICON_PATH, icon)) icon = IconFile(512);
  return icon;
}

// A non-owning view: the vector must outlive it and must not reallocate while the view is in use.
ByteView View(const Bytes& bytes) { return ByteView{bytes.data(), static_cast<uint32_t>(bytes.size())}; }
// Its size comes from strlen, so the NUL is excluded and View("") has size 0. A text with an inner
// NUL needs a ByteView built by hand, as "NUL inside a name" does.
ByteView View(const char* text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))};
}

std::string Text(ByteView view) { return std::string(reinterpret_cast<const char*>(view.data), view.size); }
std::string Text(const Bytes& bytes, uint32_t at, uint32_t length) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + at, length);
}

// ---- Golden figures of the stored instance, read off the writer's bytes ----

TEST(WindowRecordLayout, StoredInstanceFieldsSitAtTheirOffsets) {
  const Bytes icon = LauncherIcon();
  ASSERT_EQ(icon.size(), kLauncherIconSize);
  const Bytes record = WriteWindowRecord(StartupWindowDefinition(View(icon)));
  // 0x24 header bytes, 32 bytes of unit tables, then four unit records of 4 + 1081617, 4 + 212, 4
  // + 212 and 4 + 222 bytes.
  ASSERT_EQ(record.size(), 1082347u);

  // Word 0 is the window table length and word 7 (0x1c) the unit count. Word 8 (0x20) is the unit
  // table byte count: 1082347 − 0x24 = 1082311.
  const uint32_t header[] = {8, 0x52010001, 0x024bb640, 0, 0x19010005, 0, 0, 4, 1082311};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(WordAt(record, 4 * i), header[i]) << "header word " << i;

  struct UnitLayout {
    const char* unit;
    uint32_t id;
    uint32_t offset;
    uint32_t recordSize;
    uint32_t type;
    const char* name;
    uint32_t tail;     // from the unit record's first byte
    uint32_t flagsAt;  // likewise
    uint32_t flags;
    uint32_t handlerRef;  // 0: no binding
  };
  // Offsets are measured from the first unit record, and each record size excludes its own size
  // word. Thus button 2 sits at 0 + 4 + 1081617 = 1081621, and button 1 at 1081621 + 4 + 212.
  const UnitLayout units[] = {
      {"StartupWindow", 0x06010000, 0, 1081617, kUnitTypeWindow, "", 0x1e, 0x4b, 1, 0},
      {"button 2", 0x16010004, 1081621, 212, kUnitTypeButton, "\xb0\xb4\xc5\xa5" "2", 0x23, 0x50, 5, 16},  // 按钮2
      {"button 1", 0x16010003, 1081837, 212, kUnitTypeButton, "\xb0\xb4\xc5\xa5" "1", 0x23, 0x50, 5, 12},  // 按钮1
      {"label", 0x16010002, 1082053, 222, kUnitTypeTransparentLabel,
       "\xcd\xb8\xc3\xf7\xb1\xea\xc7\xa9" "1", 0x27, 0x54, 1, 0},  // 透明标签1
  };
  // 0x44: the 0x24-byte header, then the id table and the offset table, four words each.
  constexpr uint32_t kUnitsStart = 0x24 + 8 * 4;
  for (uint32_t k = 0; k < 4; ++k) {
    const UnitLayout& u = units[k];
    SCOPED_TRACE(u.unit);
    // Unit ids occupy 0x24..0x34 and record offsets 0x34..0x44, in the same unit order.
    EXPECT_EQ(WordAt(record, 0x24 + 4 * k), u.id);
    EXPECT_EQ(WordAt(record, 0x34 + 4 * k), u.offset);
    const uint32_t at = kUnitsStart + u.offset;
    EXPECT_EQ(WordAt(record, at), u.recordSize);
    EXPECT_EQ(WordAt(record, at + 4), u.type);
    // The 20 bytes after the size and type words are zero for every unit.
    EXPECT_EQ(Bytes(20, 0), Bytes(record.begin() + at + 8, record.begin() + at + 0x1c));
    // Name, its NUL, then the empty comment's NUL: the tail starts right after.
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(u.name));
    EXPECT_EQ(Text(record, at + 0x1c, nameLength + 2), std::string(u.name) + std::string(2, '\0'));
    // For the window's empty name, the tail starts at 0x1c + 0 + 2 = 0x1e.
    EXPECT_EQ(0x1c + nameLength + 2, u.tail);
    const uint32_t tail = at + u.tail;
    EXPECT_EQ(WordAt(record, tail + 0x20), 4u);
    EXPECT_EQ(Bytes(9, 0), Bytes(record.begin() + tail + 0x24, record.begin() + tail + 0x2d));
    // The flags word follows the nine zero bytes at tail + 0x2d: 0x1e + 0x2d = 0x4b for the
    // window, 0x23 + 0x2d = 0x50 for a button.
    EXPECT_EQ(WordAt(record, at + u.flagsAt), u.flags);
    const uint32_t bindings = u.handlerRef == 0 ? 0 : 1;
    // The binding count is at tail + 0x35. Each binding is 8 bytes, an event index followed by a
    // handler ref, and 20 zero bytes follow. A unit's block therefore starts at tail + 0x4d + 8 *
    // bindings.
    EXPECT_EQ(WordAt(record, tail + 0x35), bindings);
    if (bindings == 1) {
      EXPECT_EQ(WordAt(record, tail + 0x39), 0u);  // click
      EXPECT_EQ(WordAt(record, tail + 0x3d), u.handlerRef);
    }
    EXPECT_EQ(Bytes(20, 0), Bytes(record.begin() + tail + 0x39 + 8 * bindings, record.begin() + tail + 0x4d + 8 * bindings));
  }

  // Window: icon whole, word 0, title without NUL, word 0 ending its record.
  const uint32_t windowBlock = kUnitsStart + 0x1e + 0x4d;
  EXPECT_EQ(WordAt(record, windowBlock), 6u);
  EXPECT_EQ(WordAt(record, windowBlock + 0x0c), 0xff000000u);
  // The icon length word at block + 0x54 is followed by the icon bytes unchanged, from + 0x58.
  EXPECT_EQ(WordAt(record, windowBlock + 0x54), kLauncherIconSize);
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), record.begin() + windowBlock + 0x58));
  const uint32_t afterIcon = windowBlock + 0x58 + kLauncherIconSize;
  EXPECT_EQ(WordAt(record, afterIcon), 0u);
  EXPECT_EQ(WordAt(record, afterIcon + 4), 8u);
  EXPECT_EQ(Text(record, afterIcon + 8, 8), "\xc6\xf4\xb6\xaf\xd3\xce\xcf\xb7");  // 启动游戏
  EXPECT_EQ(WordAt(record, afterIcon + 16), 0u);
  // The window's record must end exactly where button 2's record begins, leaving no slack bytes.
  EXPECT_EQ(afterIcon + 20, kUnitsStart + 1081621);

  // 按钮2: font block 60 and a LOGFONTA, then "困难难度" as 8 and 8 bytes, no NUL.
  const uint32_t hardBlock = kUnitsStart + 1081621 + 0x23 + 0x4d + 8;
  // 60 is the size of a LOGFONTA: five 4-byte fields, eight single bytes, then a 32-byte face
  // name.
  EXPECT_EQ(WordAt(record, hardBlock + 0x14), 60u);
  const uint32_t font = hardBlock + 0x18;
  EXPECT_EQ(WordAt(record, font), static_cast<uint32_t>(-16));
  EXPECT_EQ(WordAt(record, font + 16), 400u);
  // The eight single-byte fields, from italic through pitchAndFamily, in LOGFONTA order.
  EXPECT_EQ(Bytes(record.begin() + font + 20, record.begin() + font + 28), (Bytes{0, 0, 0, 134, 3, 2, 1, 0x31}));
  // Sixteen face bytes, including a NUL and a byte after it. The bytes after the NUL are stored
  // too.
  EXPECT_EQ(Text(record, font + 28, 16), std::string("\xba\xba\xd2\xc7\xb3\xf5\xc1\xb5\xc7\xe9\xca\xe9\xbc\xf2\0W", 16));
  EXPECT_EQ(WordAt(record, hardBlock + 0x54), 8u);
  EXPECT_EQ(Text(record, hardBlock + 0x58, 8), "\xc0\xa7\xc4\xd1\xc4\xd1\xb6\xc8");  // 困难难度
  // Button 2's block ends with its caption, at button 1's first byte.
  EXPECT_EQ(hardBlock + 0x60, kUnitsStart + 1081837);

  // 透明标签1: six words, font block at 0x18, caption of 18 bytes ending CR LF ends the record.
  const uint32_t labelBlock = kUnitsStart + 1082053 + 0x27 + 0x4d;
  // The label has six property words where a button has five, which moves its font block length
  // from + 0x14 to + 0x18.
  EXPECT_EQ(WordAt(record, labelBlock + 0x18), 60u);
  EXPECT_EQ(WordAt(record, labelBlock + 0x1c), static_cast<uint32_t>(-19));
  // Byte 27 of the font is pitchAndFamily, the last of the eight single bytes.
  EXPECT_EQ(record[labelBlock + 0x1c + 27], 0x12);
  // The caption length follows the 60-byte font: 0x1c + 60 = 0x58, just as a button's 0x18 + 60 =
  // 0x54.
  EXPECT_EQ(WordAt(record, labelBlock + 0x58), 18u);
  EXPECT_EQ(Text(record, labelBlock + 0x5c, 18),
            "\xc7\xeb\xd1\xa1\xd4\xf1\xd3\xce\xcf\xb7\xc4\xd1\xb6\xc8\xa3\xba\r\n");  // 请选择游戏难度：
  // The label is the last unit, so its caption ends the whole record.
  EXPECT_EQ(labelBlock + 0x5c + 18, record.size());
}

// ---- Round trips ----

void ExpectSameView(ByteView written, ByteView read, const char* field) {
  // Compared as strings, so any two empty views match whatever their data pointers.
  EXPECT_EQ(Text(written), Text(read)) << field;
}

void ExpectSameFont(const FontDefinition& written, const FontDefinition& read) {
  EXPECT_EQ(written.height, read.height);
  EXPECT_EQ(written.width, read.width);
  EXPECT_EQ(written.escapement, read.escapement);
  EXPECT_EQ(written.orientation, read.orientation);
  EXPECT_EQ(written.weight, read.weight);
  EXPECT_EQ(written.italic, read.italic);
  EXPECT_EQ(written.underline, read.underline);
  EXPECT_EQ(written.strikeOut, read.strikeOut);
  EXPECT_EQ(written.charSet, read.charSet);
  EXPECT_EQ(written.outPrecision, read.outPrecision);
  EXPECT_EQ(written.clipPrecision, read.clipPrecision);
  EXPECT_EQ(written.quality, read.quality);
  EXPECT_EQ(written.pitchAndFamily, read.pitchAndFamily);
  // The same face up to the NUL, and the bytes after it kept as they were.
  EXPECT_STREQ(reinterpret_cast<const char*>(written.faceName), reinterpret_cast<const char*>(read.faceName));
  // STREQ checks the visible face. The memcmp checks every byte of the field, so bytes after the
  // NUL must survive the round trip.
  EXPECT_EQ(0, std::memcmp(written.faceName, read.faceName, sizeof written.faceName));
}

void ExpectSameDefinition(const WindowDefinition& written, const WindowDefinition& read) {
  EXPECT_EQ(written.windowId, read.windowId);
  // Counts are asserted before the loops index by them, so a mismatch cannot read past the read
  // side's arrays.
  ASSERT_EQ(written.unitCount, read.unitCount);
  for (uint32_t k = 0; k < written.unitCount; ++k) {
    SCOPED_TRACE("unit " + std::to_string(k));
    const UnitDefinition& w = written.units[k];
    const UnitDefinition& r = read.units[k];
    EXPECT_EQ(w.unitId, r.unitId);
    EXPECT_EQ(w.unitType, r.unitType);
    ExpectSameView(w.name, r.name, "name");
    ExpectSameView(w.comment, r.comment, "comment");
    EXPECT_EQ(w.left, r.left);
    EXPECT_EQ(w.top, r.top);
    EXPECT_EQ(w.width, r.width);
    EXPECT_EQ(w.height, r.height);
    EXPECT_EQ(w.flags, r.flags);
    ASSERT_EQ(w.bindingCount, r.bindingCount);
    for (uint32_t i = 0; i < w.bindingCount; ++i) {
      EXPECT_EQ(w.bindings[i].eventIndex, r.bindings[i].eventIndex);
      EXPECT_EQ(w.bindings[i].handlerRef, r.bindings[i].handlerRef);
    }
    ASSERT_EQ(w.propertyWordCount, r.propertyWordCount);
    for (uint32_t i = 0; i < w.propertyWordCount; ++i) EXPECT_EQ(w.propertyWords[i], r.propertyWords[i]) << i;
    EXPECT_EQ(w.hasFont, r.hasFont);
    ExpectSameFont(w.font, r.font);
    ExpectSameView(w.caption, r.caption, "caption");
    ExpectSameView(w.icon, r.icon, "icon");
  }
}

bool Inside(ByteView view, const Bytes& record) {
  // An empty view passes wherever it points. Any other view must lie wholly within the record's
  // buffer.
  return view.size == 0 || (view.data >= record.data() && view.data + view.size <= record.data() + record.size());
}

// Every kind of value at an edge: kMaxUnits units, kMaxBindings bindings,
// negative numbers, words with the top bit set, an empty title, comments,
// a face that fills its field.
WindowDefinition EdgeDefinition(ByteView icon) {
  // Value-initialised, so fields not set below (hasFont and bindingCount on most units) start at
  // zero.
  WindowDefinition definition{};
  definition.windowId = 0x52010009;
  definition.unitCount = kMaxUnits;
  for (uint32_t k = 0; k < kMaxUnits; ++k) {
    UnitDefinition& unit = definition.units[k];
    unit.unitId = (k == 0 ? 0x06010000u : 0x16010000u) + k;
    // Unit 0 is the window; odd units are buttons and even units are labels.
    unit.unitType = k == 0 ? kUnitTypeWindow : (k % 2 == 1 ? kUnitTypeButton : kUnitTypeTransparentLabel);
    // Empty names fall on every third unit, and comments are non-empty only where k % 4 == 1.
    unit.name = View(k % 3 == 0 ? "" : "\xb0\xb4\xc5\xa5");  // 按钮
    unit.comment = View(k % 4 == 1 ? "note\r\n" : "");
    unit.left = -static_cast<int32_t>(k) - 1;
    // Top bit set: 0x80000000 + k stored into a signed field.
    unit.top = static_cast<int32_t>(0x80000000u + k);
    unit.width = 0;
    unit.height = 0x7fffffff;
    unit.flags = 0xffffffffu - k;
    // Must equal the count for the unit's type, otherwise the writer refuses the definition.
    unit.propertyWordCount = k == 0 ? kWindowPropertyWords : (k % 2 == 1 ? kButtonPropertyWords : kLabelPropertyWords);
    for (uint32_t i = 0; i < unit.propertyWordCount; ++i) unit.propertyWords[i] = 0x80000000u + 0x01010101u * i + k;
    // Only the window carries the icon, with an empty title and no font.
    if (k == 0) {
      unit.icon = icon;
      unit.caption = View("");
      continue;
    }
    unit.hasFont = true;
    unit.font.height = -static_cast<int32_t>(k);
    unit.font.width = 7;
    unit.font.escapement = -900;
    unit.font.orientation = 900;
    unit.font.weight = 700;
    unit.font.italic = 1;
    unit.font.underline = 1;
    unit.font.strikeOut = 1;
    unit.font.charSet = 0xff;
    unit.font.outPrecision = 4;
    unit.font.clipPrecision = 0x80;
    unit.font.quality = 5;
    unit.font.pitchAndFamily = 0x22;
    // Fills 31 bytes with one letter and leaves the rest of faceName at the zero from
    // definition{}.
    std::memset(unit.font.faceName, 'A' + static_cast<int>(k), 31);
    unit.caption = View(k == 1 ? "" : "\xc6\xd5\xcd\xa8\r\n");  // 普通
    if (k == 1) {
      unit.bindingCount = kMaxBindings;
      for (uint32_t i = 0; i < kMaxBindings; ++i) {
        // Event indexes run from −1 upward while handler refs count down in steps of 4, so swapped
        // fields would show.
        unit.bindings[i] = EventBinding{static_cast<int32_t>(i) - 1, 4 * (kMaxBindings - i)};
      }
    }
  }
  return definition;
}

TEST(WindowRecordRoundTrip, ReadsBackEveryValueWritten) {
  const Bytes launcherIcon = LauncherIcon();
  const Bytes tinyIcon = IconFile(1);
  const struct {
    const char* name;
    WindowDefinition definition;
  } cases[] = {
      {"StartupWindow", StartupWindowDefinition(View(launcherIcon))},
      {"edges", EdgeDefinition(View(tinyIcon))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes record = WriteWindowRecord(c.definition);
    // An empty result means the writer refused the definition.
    ASSERT_FALSE(record.empty());
    WindowDefinition read;
    const RecordResult result = ReadWindowRecord(View(record), &read);
    ASSERT_TRUE(result.ok) << result.what << " at " << result.offset;
    EXPECT_EQ(result.what, nullptr);
    ExpectSameDefinition(c.definition, read);
    // Views into the record's own bytes, never copies.
    for (uint32_t k = 0; k < read.unitCount; ++k) {
      const UnitDefinition& unit = read.units[k];
      EXPECT_TRUE(Inside(unit.name, record) && Inside(unit.comment, record) && Inside(unit.caption, record) &&
                  Inside(unit.icon, record))
          << "unit " << k;
    }
  }
}

TEST(WindowRecordRoundTrip, IconIsAViewOfTheRecordAtItsOffset) {
  const Bytes icon = LauncherIcon();
  const Bytes record = WriteWindowRecord(StartupWindowDefinition(View(icon)));
  WindowDefinition read;
  ASSERT_TRUE(ReadWindowRecord(View(record), &read).ok);
  // 0x44 unit start + 0x1e window tail + 0x4d to the block + 0x58 to the icon bytes.
  EXPECT_EQ(read.units[0].icon.data, record.data() + 0x44 + 0x1e + 0x4d + 0x58);
  EXPECT_EQ(read.units[0].icon.size, kLauncherIconSize);
  EXPECT_FALSE(read.units[0].hasFont);
  EXPECT_EQ(read.units[1].icon.size, 0u);
}

TEST(WindowRecordWriter, RefusesDefinitionsTheLayoutCannotHold) {
  const Bytes icon = IconFile(1);
  const struct {
    const char* name;
    std::function<void(WindowDefinition&)> spoil;
  } cases[] = {
      {"no unit", [](WindowDefinition& d) { d.unitCount = 0; }},
      {"too many units", [](WindowDefinition& d) { d.unitCount = kMaxUnits + 1; }},
      {"first unit not the window", [](WindowDefinition& d) { std::swap(d.units[0], d.units[1]); }},
      {"unknown unit type", [](WindowDefinition& d) { d.units[2].unitType = 0x0001000c; }},
      {"property words not the type's", [](WindowDefinition& d) { d.units[3].propertyWordCount = 5; }},
      {"too many bindings", [](WindowDefinition& d) { d.units[1].bindingCount = kMaxBindings + 1; }},
      {"NUL inside a name", [](WindowDefinition& d) { d.units[1].name = ByteView{reinterpret_cast<const uint8_t*>("a\0b"), 3}; }},
  };
  for (const auto& c : cases) {
    WindowDefinition definition = StartupWindowDefinition(View(icon));
    c.spoil(definition);
    // Each case spoils one rule on an otherwise valid definition, and each spoilt definition must
    // be refused.
    EXPECT_TRUE(WriteWindowRecord(definition).empty()) << c.name;
  }
}

// ---- Malformed records ----

uint32_t UnitCount(const Bytes& record) { return WordAt(record, 0x1c); }
// The offset table follows the id table, so its place depends on the unit count read from the
// record.
uint32_t OffsetWordAt(const Bytes& record, uint32_t k) { return 0x24 + 4 * UnitCount(record) + 4 * k; }
uint32_t UnitStart(const Bytes& record, uint32_t k) {
  // Example with 4 units: 0x24 + 32 + offset, so unit 0 starts at 0x44.
  return 0x24 + 8 * UnitCount(record) + WordAt(record, OffsetWordAt(record, k));
}
uint32_t LastUnitStart(const Bytes& record) { return UnitStart(record, UnitCount(record) - 1); }

// Keeps `keep` bytes of the last unit record and sets its record size and the
// unit table byte count to match: only the fields inside that unit run short.
uint32_t CutLastUnit(Bytes& record, uint32_t keep) {
  const uint32_t start = LastUnitStart(record);
  record.resize(start + keep);
  PutWordAt(record, start, keep - 4);
  PutWordAt(record, 0x20, static_cast<uint32_t>(record.size()) - 0x24);
  return start;
}

// Wraps modulo 2^32, as PutWordAt keeps only the low 32 bits.
void AddToWordAt(Bytes& record, uint32_t at, uint32_t delta) { PutWordAt(record, at, WordAt(record, at) + delta); }

// Where fields sit in the records below, from their unit record's first byte.
constexpr uint32_t kButtonTail = 0x23;
// Both spoil targets are button 1 and button 2, each with one binding.
constexpr uint32_t kButtonBlock = kButtonTail + 0x4d + 8;  // one binding
// 0x1c + the label's 9-byte name + two NULs.
constexpr uint32_t kLabelTail = 0x27;
constexpr uint32_t kLabelBlock = kLabelTail + 0x4d;
constexpr uint32_t kWindowTail = 0x1e;
constexpr uint32_t kWindowBlock = kWindowTail + 0x4d;
// TinyIconRecord's icon size, asserted before the table is used.
constexpr uint32_t kTinyIconSize = 70;
constexpr uint32_t kWindowAfterIcon = kWindowBlock + 0x58 + kTinyIconSize;

struct Malformed {
  const char* name;
  bool windowOnly;  // the window's own unit alone, so that it is the last unit
  // Spoils the record and gives the offset at which the fault must be named.
  std::function<uint32_t(Bytes&)> spoil;
  const char* what;
};

// Each spoil returns the offset where the reader must report the fault, next to the exact message
// expected.
const Malformed kMalformed[] = {
    // The header and the unit table.
    {"empty record", false, [](Bytes& r) { r.clear(); return 0u; }, "record ends inside the window table length"},
    {"cut inside the header", false, [](Bytes& r) { r.resize(0x1e); return 0x1cu; }, "record ends inside the unit count"},
    {"window table length 16", false, [](Bytes& r) { PutWordAt(r, 0, 16); return 0u; }, "window table length is not 8"},
    {"no unit", false, [](Bytes& r) { PutWordAt(r, 0x1c, 0); return 0x1cu; }, "unit count is zero"},
    {"unit count over the limit", false, [](Bytes& r) { PutWordAt(r, 0x1c, kMaxUnits + 1); return 0x1cu; },
     "unit count over the limit"},
    {"unit table cut short", false, [](Bytes& r) { r.resize(0x24 + 8 * 4 - 1); return 0x1cu; },
     "unit count too large for the record"},
    {"record one byte short", false, [](Bytes& r) { r.pop_back(); return 0x20u; },
     "unit table byte count disagrees with the record's length"},
    {"unit table byte count counts a byte past the last unit", false,
     [](Bytes& r) {
       // The extra byte and the raised count agree with the record's length, so only the last
       // unit's end disagrees, at that byte.
       r.push_back(0);
       AddToWordAt(r, 0x20, 1);
       return static_cast<uint32_t>(r.size()) - 1;
     },
     "last unit record ends before the unit table byte count says"},
    {"unit record offset past the end", false, [](Bytes& r) { PutWordAt(r, OffsetWordAt(r, 3), 0xffffffff); return OffsetWordAt(r, 3); },
     "unit record offset past the end"},
    {"unit record offset one past the unit before", false,
     [](Bytes& r) { AddToWordAt(r, OffsetWordAt(r, 2), 1); return OffsetWordAt(r, 2); },
     "unit record offset does not follow the unit before"},
    {"last record size one past the end", false,
     [](Bytes& r) { AddToWordAt(r, LastUnitStart(r), 1); return LastUnitStart(r); },
     "unit record runs past the end of the record"},
    {"record cut inside a unit record size", false,
     [](Bytes& r) {
       // Leaves two bytes of the last unit's size word and shrinks the byte count to match, so
       // only that word runs short.
       const uint32_t start = LastUnitStart(r);
       r.resize(start + 2);
       PutWordAt(r, 0x20, static_cast<uint32_t>(r.size()) - 0x24);
       return start;
     },
     "record ends inside a unit record size"},
    {"window record size one more than its fields", false,
     [](Bytes& r) {
       // The window now claims one more byte. The fault is named at the first byte after its real
       // fields, which is where unit 1 still starts by the offset table.
       AddToWordAt(r, UnitStart(r, 0), 1);
       return UnitStart(r, 1);
     },
     "bytes left over at the end of the unit record"},

    // Unit types, counts and the font block.
    {"first unit a button", false, [](Bytes& r) { PutWordAt(r, UnitStart(r, 0) + 4, kUnitTypeButton); return UnitStart(r, 0) + 4; },
     "first unit is not a window"},
    {"second window", false, [](Bytes& r) { PutWordAt(r, UnitStart(r, 3) + 4, kUnitTypeWindow); return UnitStart(r, 3) + 4; },
     "window unit after the first"},
    {"unknown unit type", false, [](Bytes& r) { PutWordAt(r, UnitStart(r, 2) + 4, 0x0001000c); return UnitStart(r, 2) + 4; },
     "unknown unit type"},
    {"binding count over the limit", false,
     [](Bytes& r) {
       const uint32_t at = UnitStart(r, 1) + kButtonTail + 0x35;
       PutWordAt(r, at, kMaxBindings + 1);
       return at;
     },
     "binding count over the limit"},
    {"bindings past the end of the unit record", false,
     [](Bytes& r) {
       // The label has no bindings. Keeping only 4 bytes after the count and then claiming one
       // 8-byte binding makes it overrun.
       const uint32_t start = CutLastUnit(r, kLabelTail + 0x39 + 4);
       PutWordAt(r, start + kLabelTail + 0x35, 1);
       return start + kLabelTail + 0x35;
     },
     "bindings run past the end of the unit record"},
    {"font block length 59", false,
     [](Bytes& r) {
       const uint32_t at = UnitStart(r, 1) + kButtonBlock + 0x14;
       PutWordAt(r, at, 59);
       return at;
     },
     "font block length is not 60"},
    {"caption length past the end", false,
     [](Bytes& r) {
       const uint32_t at = LastUnitStart(r) + kLabelBlock + 0x58;
       AddToWordAt(r, at, 1);
       return at;
     },
     "caption length past the end of the unit record"},

    // The last unit record cut short inside each kind of field, its record
    // size and the unit table byte count agreeing with the cut.
    {"cut inside the unit type", false, [](Bytes& r) { return CutLastUnit(r, 6) + 4; }, "unit record ends inside the unit type"},
    {"cut inside the reserved bytes after the type", false, [](Bytes& r) { return CutLastUnit(r, 0x10) + 8; },
     "unit record ends inside the reserved bytes after the type"},
    {"cut inside the name", false, [](Bytes& r) { return CutLastUnit(r, 0x1c + 3) + 0x1c; },
     "name runs past the end of the unit record"},
    {"cut after the name's NUL", false, [](Bytes& r) { return CutLastUnit(r, kLabelTail - 1) + kLabelTail - 1; },
     "comment runs past the end of the unit record"},
    {"cut inside the rectangle", false, [](Bytes& r) { return CutLastUnit(r, kLabelTail + 0x0a) + kLabelTail + 0x08; },
     "unit record ends inside the rectangle"},
    {"cut inside the nine zero bytes", false, [](Bytes& r) { return CutLastUnit(r, kLabelTail + 0x2c) + kLabelTail + 0x24; },
     "unit record ends inside the nine zero bytes"},
    {"cut inside the flags word", false, [](Bytes& r) { return CutLastUnit(r, kLabelTail + 0x2f) + kLabelTail + 0x2d; },
     "unit record ends inside the flags word"},
    {"cut inside the binding count", false, [](Bytes& r) { return CutLastUnit(r, kLabelTail + 0x36) + kLabelTail + 0x35; },
     "unit record ends inside the binding count"},
    {"cut inside the reserved bytes after the bindings", false,
     [](Bytes& r) { return CutLastUnit(r, kLabelTail + 0x39 + 19) + kLabelTail + 0x39; },
     "unit record ends inside the reserved bytes after the bindings"},
    {"cut inside the property words", false, [](Bytes& r) { return CutLastUnit(r, kLabelBlock + 6) + kLabelBlock + 4; },
     "unit record ends inside the property words"},
    {"cut inside the font block length", false,
     [](Bytes& r) { return CutLastUnit(r, kLabelBlock + 0x1a) + kLabelBlock + 0x18; },
     "unit record ends inside the font block length"},
    {"cut inside the face name", false, [](Bytes& r) { return CutLastUnit(r, kLabelBlock + 0x1c + 40) + kLabelBlock + 0x1c + 28; },
     "unit record ends inside the font"},
    {"cut inside the caption length", false,
     [](Bytes& r) { return CutLastUnit(r, kLabelBlock + 0x5a) + kLabelBlock + 0x58; },
     "unit record ends inside the caption length"},
    {"cut inside the caption", false, [](Bytes& r) { return CutLastUnit(r, kLabelBlock + 0x5c + 17) + kLabelBlock + 0x58; },
     "caption length past the end of the unit record"},
    {"cut inside the icon length", true, [](Bytes& r) { return CutLastUnit(r, kWindowBlock + 0x56) + kWindowBlock + 0x54; },
     "unit record ends inside the icon length"},
    {"cut inside the icon", true, [](Bytes& r) { return CutLastUnit(r, kWindowBlock + 0x58 + 10) + kWindowBlock + 0x54; },
     "icon length past the end of the unit record"},
    {"cut inside the word after the icon", true, [](Bytes& r) { return CutLastUnit(r, kWindowAfterIcon + 1) + kWindowAfterIcon; },
     "unit record ends inside the word after the icon"},
    {"cut inside the title", true, [](Bytes& r) { return CutLastUnit(r, kWindowAfterIcon + 8 + 7) + kWindowAfterIcon + 4; },
     "title length past the end of the unit record"},
    {"cut inside the word after the title", true,
     [](Bytes& r) { return CutLastUnit(r, kWindowAfterIcon + 16 + 3) + kWindowAfterIcon + 16; },
     "unit record ends inside the word after the title"},
};

// With one unit, the window is the last unit, which the window-only cuts need.
Bytes TinyIconRecord(bool windowOnly, const Bytes& icon) {
  WindowDefinition definition = StartupWindowDefinition(View(icon));
  if (windowOnly) definition.unitCount = 1;
  return WriteWindowRecord(definition);
}

TEST(WindowRecordReader, RejectsEachMalformedRecordNamingWhatAndWhere) {
  const Bytes icon = IconFile(1);
  ASSERT_EQ(icon.size(), kTinyIconSize);
  // Both unspoilt variants are read first, so any failure below comes from the spoil alone.
  for (bool windowOnly : {false, true}) {
    Bytes intact = TinyIconRecord(windowOnly, icon);
    WindowDefinition read;
    const RecordResult result = ReadWindowRecord(View(intact), &read);
    ASSERT_TRUE(result.ok) << "the unspoilt record must read: " << result.what << " at " << result.offset;
  }
  for (const Malformed& c : kMalformed) {
    SCOPED_TRACE(c.name);
    Bytes record = TinyIconRecord(c.windowOnly, icon);
    const uint32_t offset = c.spoil(record);
    // Filled beforehand so the test proves a failed read clears the output rather than leaving
    // earlier values.
    WindowDefinition read = StartupWindowDefinition(View(icon));  // as a good read would leave it
    const RecordResult result = ReadWindowRecord(View(record), &read);
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.what, c.what);
    EXPECT_EQ(result.offset, offset);
    // Nothing half filled is left for a caller that would look anyway.
    EXPECT_EQ(read.unitCount, 0u);
    EXPECT_EQ(read.windowId, 0u);
  }
}

TEST(WindowRecordReader, EveryCutIsRejectedWithinTheBytesGiven) {
  // Each cut lands in an exact-size heap block, so AddressSanitizer sees any
  // read past the bytes the reader was given.
  const Bytes icon = IconFile(1);
  for (bool windowOnly : {false, true}) {
    const Bytes intact = TinyIconRecord(windowOnly, icon);
    // Plain cuts: the record's own counts then promise more than is there.
    for (uint32_t size = 0; size < intact.size(); ++size) {
      Bytes cut(intact.begin(), intact.begin() + size);
      WindowDefinition read;
      const RecordResult result = ReadWindowRecord(ByteView{cut.data(), size}, &read);
      EXPECT_FALSE(result.ok) << "size " << size;
      EXPECT_LE(result.offset, size);
    }
    // Cuts inside the last unit whose counts agree: every field's own bound.
    const uint32_t lastSize = static_cast<uint32_t>(intact.size()) - LastUnitStart(intact);
    // Starts at 4 because CutLastUnit writes the size word into the first four kept bytes.
    for (uint32_t keep = 4; keep < lastSize; ++keep) {
      Bytes cut = intact;
      CutLastUnit(cut, keep);
      // Shrinking with resize keeps the old capacity, so the cut is copied into a fresh vector
      // whose block ends at its last byte.
      const Bytes exact(cut.begin(), cut.end());
      WindowDefinition read;
      const RecordResult result = ReadWindowRecord(View(exact), &read);
      EXPECT_FALSE(result.ok) << "keep " << keep;
      EXPECT_LE(result.offset, exact.size());
    }
  }
}

// ---- The record the build wrote ----

TEST(StoredWindowRecord, BuiltFileIsStartupWindowWithTheLauncherIcon) {
  Bytes icon;
  Bytes record;
  ASSERT_TRUE(ReadFile(LAUNCHER_ICON_PATH, icon)) << "no icon at " << LAUNCHER_ICON_PATH;
  ASSERT_TRUE(ReadFile(WINDOW_RECORD_PATH, record)) << "no record at " << WINDOW_RECORD_PATH;
  EXPECT_EQ(record.size(), 1082347u);
  const WindowDefinition expected = StartupWindowDefinition(View(icon));
  // The built file must be byte for byte what the writer makes from the definition and the icon on
  // disk.
  EXPECT_TRUE(record == WriteWindowRecord(expected));
  WindowDefinition read;
  const RecordResult result = ReadWindowRecord(View(record), &read);
  ASSERT_TRUE(result.ok) << result.what << " at " << result.offset;
  ExpectSameDefinition(expected, read);
}

}  // namespace
