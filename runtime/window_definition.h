// A window definition as the layer holds it once read from its stored record:
// the window and its controls, each a unit. Texts and the icon are views into
// the record's bytes, never copies.
#pragma once

#include <cstdint>

#include "byte_view.h"

constexpr uint32_t kUnitTypeWindow = 0x00010001;            // library 1, type 1
constexpr uint32_t kUnitTypeButton = 0x0001000b;            // library 1, type 11
constexpr uint32_t kUnitTypeTransparentLabel = 0x00020005;  // library 2, type 5

constexpr uint32_t kMaxUnits = 16;
constexpr uint32_t kMaxBindings = 8;
constexpr uint32_t kWindowPropertyWords = 21;
constexpr uint32_t kButtonPropertyWords = 5;
constexpr uint32_t kLabelPropertyWords = 6;
constexpr uint32_t kMaxPropertyWords = 21;

constexpr int32_t kClickEvent = 0;

// The fields of a Windows LOGFONTA, in its order; stored as its 60 bytes.
struct FontDefinition {
  int32_t height;
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
  // Code page 936, ends at its first NUL; whatever follows the NUL is noise.
  uint8_t faceName[32];
};
constexpr uint32_t kFontBlockSize = 60;

struct EventBinding {
  int32_t eventIndex;
  uint32_t handlerRef;  // byte offset in the program's routine table
};

struct UnitDefinition {
  uint32_t unitId;
  uint32_t unitType;
  ByteView name;     // code page 936, without its NUL
  ByteView comment;  // code page 936, without its NUL
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  uint32_t flags;
  uint32_t bindingCount;
  EventBinding bindings[kMaxBindings];
  uint32_t propertyWordCount;
  uint32_t propertyWords[kMaxPropertyWords];
  bool hasFont;  // buttons and labels
  FontDefinition font;
  ByteView caption;  // the window's title or a control's caption, no NUL
  ByteView icon;     // the window's whole icon file; empty for controls
};

struct WindowDefinition {
  uint32_t windowId;
  uint32_t unitCount;
  UnitDefinition units[kMaxUnits];  // the window's own unit first
};
