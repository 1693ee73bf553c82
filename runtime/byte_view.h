// A borrowed run of bytes: what the layer hands around instead of copying.
#pragma once

#include <cstdint>

struct ByteView {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};
