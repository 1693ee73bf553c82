// The values of StartupWindow: its four units as the window definition holds them.
#pragma once

#include <cstdint>

#include "runtime/byte_view.h"
#include "runtime/window_definition.h"

constexpr uint32_t kStartupWindowId = 0x52010001;
constexpr uint32_t kStartupWindowUnitId = 0x06010000;
constexpr uint32_t kLabelUnitId = 0x16010002;         // 透明标签1
constexpr uint32_t kNormalButtonUnitId = 0x16010003;  // 按钮1
constexpr uint32_t kHardButtonUnitId = 0x16010004;    // 按钮2

// iconFile is the whole ICO file the window shows; the definition views it.
WindowDefinition StartupWindowDefinition(ByteView iconFile);
