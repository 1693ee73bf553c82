// The values of StartupWindow, as the window designer left them. Texts are
// code page 936 bytes; the Chinese stands beside each in a comment.
#include "launcher/startup_window.h"

#include <cstring>

#include "launcher/routines.h"

namespace {

ByteView Bytes(const char* text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))};
}

// The face fields were last written with longer names: the bytes after each
// name's NUL are what remained, and carry nothing.
FontDefinition Font(int32_t height, uint8_t pitchAndFamily, const char (&face)[32]) {
  FontDefinition font{};
  font.height = height;
  font.weight = 400;                   // FW_NORMAL
  font.charSet = 134;                  // GB2312_CHARSET
  font.outPrecision = 3;               // OUT_STROKE_PRECIS
  font.clipPrecision = 2;              // CLIP_STROKE_PRECIS
  font.quality = 1;                    // DRAFT_QUALITY
  font.pitchAndFamily = pitchAndFamily;
  std::memcpy(font.faceName, face, sizeof font.faceName);
  return font;
}

void SetPropertyWords(UnitDefinition& unit, const uint32_t* words, uint32_t count) {
  unit.propertyWordCount = count;
  std::memcpy(unit.propertyWords, words, count * sizeof words[0]);
}

void BindClick(UnitDefinition& unit, RoutineIndex routine) {
  unit.bindingCount = 1;
  unit.bindings[0] = EventBinding{kClickEvent, RoutineReference(routine)};
}

void Place(UnitDefinition& unit, int32_t left, int32_t top, int32_t width, int32_t height) {
  unit.left = left;
  unit.top = top;
  unit.width = width;
  unit.height = height;
}

constexpr uint32_t kWindowProperties[kWindowPropertyWords] = {
    6, 2, 1, 0xff000000, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kButtonProperties[kButtonPropertyWords] = {1, 0, 1, 1, 0};
constexpr uint32_t kLabelProperties[kLabelPropertyWords] = {1, 0, 0, 0, 0, 0};

// 仿宋, then what remained of "仿宋_GB2312".
constexpr char kFangSongFace[32] = "\xb7\xc2\xcb\xce\0_GB2312";
// 汉仪初恋情书简, then the tail of a longer face name.
constexpr char kChuLianFace[32] = "\xba\xba\xd2\xc7\xb3\xf5\xc1\xb5\xc7\xe9\xca\xe9\xbc\xf2\0W";
// 汉仪铸字木头人W, then the tail of "Times New Roman".
constexpr char kMuTouRenFace[32] = "\xba\xba\xd2\xc7\xd6\xfd\xd7\xd6\xc4\xbe\xcd\xb7\xc8\xcb\x57\0ew Roman";

}  // namespace

WindowDefinition StartupWindowDefinition(ByteView iconFile) {
  WindowDefinition definition{};
  definition.windowId = kStartupWindowId;
  definition.unitCount = 4;

  UnitDefinition& window = definition.units[0];
  window.unitId = kStartupWindowUnitId;
  window.unitType = kUnitTypeWindow;
  window.name = Bytes("");
  window.comment = Bytes("");
  Place(window, 50, 50, 239, 141);
  window.flags = 1;
  SetPropertyWords(window, kWindowProperties, kWindowPropertyWords);
  window.icon = iconFile;
  window.caption = Bytes("\xc6\xf4\xb6\xaf\xd3\xce\xcf\xb7");  // 启动游戏

  UnitDefinition& hard = definition.units[1];
  hard.unitId = kHardButtonUnitId;
  hard.unitType = kUnitTypeButton;
  hard.name = Bytes("\xb0\xb4\xc5\xa5" "2");  // 按钮2
  hard.comment = Bytes("");
  Place(hard, 136, 72, 72, 32);
  hard.flags = 5;
  BindClick(hard, kOnHardDifficultyClickIndex);
  SetPropertyWords(hard, kButtonProperties, kButtonPropertyWords);
  hard.hasFont = true;
  hard.font = Font(-16, 0x31, kChuLianFace);
  hard.caption = Bytes("\xc0\xa7\xc4\xd1\xc4\xd1\xb6\xc8");  // 困难难度

  UnitDefinition& normal = definition.units[2];
  normal.unitId = kNormalButtonUnitId;
  normal.unitType = kUnitTypeButton;
  normal.name = Bytes("\xb0\xb4\xc5\xa5" "1");  // 按钮1
  normal.comment = Bytes("");
  Place(normal, 24, 72, 72, 32);
  normal.flags = 5;
  BindClick(normal, kOnNormalDifficultyClickIndex);
  SetPropertyWords(normal, kButtonProperties, kButtonPropertyWords);
  normal.hasFont = true;
  normal.font = Font(-16, 0x31, kFangSongFace);
  normal.caption = Bytes("\xc6\xd5\xcd\xa8\xc4\xd1\xb6\xc8");  // 普通难度

  UnitDefinition& label = definition.units[3];
  label.unitId = kLabelUnitId;
  label.unitType = kUnitTypeTransparentLabel;
  label.name = Bytes("\xcd\xb8\xc3\xf7\xb1\xea\xc7\xa9" "1");  // 透明标签1
  label.comment = Bytes("");
  Place(label, 32, 16, 136, 40);
  label.flags = 1;
  SetPropertyWords(label, kLabelProperties, kLabelPropertyWords);
  label.hasFont = true;
  label.font = Font(-19, 0x12, kMuTouRenFace);
  // 请选择游戏难度： and a line break
  label.caption = Bytes("\xc7\xeb\xd1\xa1\xd4\xf1\xd3\xce\xcf\xb7\xc4\xd1\xb6\xc8\xa3\xba\r\n");

  return definition;
}
