// Reading an ICO file's directory, with every offset checked against its end,
// and making the window's icons from its image.
#include "runtime/win32/icon.h"

#include <cstdint>

namespace {

constexpr uint32_t kBitmapHeaderSize = 40;

uint32_t LoadLittle(const uint8_t* bytes, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Windows scales an icon image slowly (measured: several milliseconds per
// icon under wine for a 512-pixel image, at every start), so a 32-bit image
// whose side is a whole multiple of the size asked for is shrunk here by
// averaging each block of pixels. Anything else is left to Windows.
HICON ShrunkIcon(const uint8_t* image, uint32_t imageSize, int size) {
  if (imageSize < kBitmapHeaderSize || size <= 0) return nullptr;
  const uint32_t headerSize = LoadLittle(image, 4);
  const int32_t side = static_cast<int32_t>(LoadLittle(image + 4, 4));
  const int32_t height = static_cast<int32_t>(LoadLittle(image + 8, 4));
  const uint32_t bitsPerPixel = LoadLittle(image + 14, 2);
  const uint32_t compression = LoadLittle(image + 16, 4);
  if (headerSize < kBitmapHeaderSize || headerSize > imageSize || bitsPerPixel != 32 || compression != BI_RGB ||
      side <= 0 || side > 4096 || height != 2 * side || side % size != 0) {
    return nullptr;
  }
  const uint32_t colourBytes = static_cast<uint32_t>(side) * static_cast<uint32_t>(side) * 4;
  if (colourBytes > imageSize - headerSize) return nullptr;
  const uint8_t* source = image + headerSize;  // bottom row first, BGRA

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = size;  // bottom row first, like the source
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (colour == nullptr) return nullptr;

  const int factor = side / size;
  const uint32_t blockPixels = static_cast<uint32_t>(factor) * static_cast<uint32_t>(factor);
  uint8_t* target = static_cast<uint8_t*>(bits);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < factor; ++dy) {
        const uint8_t* row = source + (static_cast<uint32_t>(y * factor + dy) * side + x * factor) * 4;
        for (int dx = 0; dx < factor * 4; ++dx) sum[dx & 3] += row[dx];
      }
      uint8_t* pixel = target + (static_cast<uint32_t>(y) * size + x) * 4;
      for (int c = 0; c < 4; ++c) pixel[c] = static_cast<uint8_t>(sum[c] / blockPixels);
    }
  }

  // The colour image's alpha decides; the mask stays all zeros (opaque).
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  HICON icon = nullptr;
  if (mask != nullptr) {
    ICONINFO parts{TRUE, 0, 0, mask, colour};
    icon = CreateIconIndirect(&parts);
    DeleteObject(mask);
  }
  DeleteObject(colour);
  return icon;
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
  const uint8_t* image = file.data + imageOffset;
  HICON shrunk = ShrunkIcon(image, imageSize, size);
  if (shrunk != nullptr) return shrunk;
  return CreateIconFromResourceEx(const_cast<PBYTE>(image), imageSize, TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}
