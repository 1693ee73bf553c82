// Synthetic ICO files for the record tests and benchmark: any side, one image.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

inline void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A valid ICO with one opaque 32-bit image of side x side pixels: header,
// one directory entry, BITMAPINFOHEADER, colour image, all-zero mask.
inline std::vector<uint8_t> IconFile(uint32_t side) {
  const uint32_t pixelBytes = side * side * 4;
  const uint32_t maskBytes = (side + 31) / 32 * 4 * side;
  const uint32_t imageBytes = 40 + pixelBytes + maskBytes;
  std::vector<uint8_t> icon;
  PutLittleEndian(icon, 0, 2);
  PutLittleEndian(icon, 1, 2);  // icon
  PutLittleEndian(icon, 1, 2);  // one image
  PutLittleEndian(icon, side >= 256 ? 0 : side, 1);
  PutLittleEndian(icon, side >= 256 ? 0 : side, 1);
  PutLittleEndian(icon, 0, 2);
  PutLittleEndian(icon, 1, 2);   // planes
  PutLittleEndian(icon, 32, 2);  // bits per pixel
  PutLittleEndian(icon, imageBytes, 4);
  PutLittleEndian(icon, 22, 4);
  PutLittleEndian(icon, 40, 4);
  PutLittleEndian(icon, side, 4);
  PutLittleEndian(icon, 2 * side, 4);
  PutLittleEndian(icon, 1, 2);
  PutLittleEndian(icon, 32, 2);
  PutLittleEndian(icon, 0, 4);
  PutLittleEndian(icon, pixelBytes, 4);
  icon.insert(icon.end(), 16, 0);  // resolutions and colour counts
  for (uint32_t i = 0; i < side * side; ++i) PutLittleEndian(icon, 0xff000000u | (i * 2654435761u >> 8), 4);
  icon.insert(icon.end(), maskBytes, 0);
  return icon;
}

}  // namespace test_support
