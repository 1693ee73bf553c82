// Reading an ICO file's directory, with every offset checked against its end.
#include "runtime/win32/icon.h"

#include <cstdint>

namespace {

uint32_t LoadLittle(const uint8_t* bytes, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

HICON IconFromFile(ByteView file, int size) {
  constexpr uint32_t kHeaderSize = 6;
  constexpr uint32_t kEntrySize = 16;
  if (file.data == nullptr || file.size < kHeaderSize) return nullptr;
  if (LoadLittle(file.data, 2) != 0 || LoadLittle(file.data + 2, 2) != 1) return nullptr;
  const uint32_t count = LoadLittle(file.data + 4, 2);
  if (count == 0 || count > (file.size - kHeaderSize) / kEntrySize) return nullptr;

  // Choose the entry nearest the size asked for; 0 in the directory means 256 or more.
  uint32_t best = count;
  int bestDistance = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = file.data + kHeaderSize + i * kEntrySize;
    const int side = entry[0] == 0 ? 256 : entry[0];
    const int distance = side > size ? side - size : size - side;
    if (best == count || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  const uint8_t* entry = file.data + kHeaderSize + best * kEntrySize;
  const uint32_t imageSize = LoadLittle(entry + 8, 4);
  const uint32_t imageOffset = LoadLittle(entry + 12, 4);
  if (imageOffset > file.size || imageSize > file.size - imageOffset || imageSize == 0) return nullptr;
  return CreateIconFromResourceEx(const_cast<PBYTE>(file.data + imageOffset), imageSize, TRUE, 0x00030000,
                                  size, size, LR_DEFAULTCOLOR);
}
