// A fixed-size text builder for the layer's error reports: no heap, and a
// report that would overflow is cut short rather than written past its end.
#pragma once

#include <cstdint>

class Message {
 public:
  Message& Add(const char* text) {
    while (text != nullptr && *text != '\0') Put(*text++);
    return *this;
  }
  Message& Decimal(uint32_t value) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Put(digits[--count]);
    return *this;
  }
  Message& Hex(uint32_t value) {
    Add("0x");
    for (int shift = 28; shift >= 0; shift -= 4) Put("0123456789abcdef"[(value >> shift) & 0xf]);
    return *this;
  }
  const char* Text() const { return text_; }

 private:
  void Put(char c) {
    if (length_ + 1 < sizeof text_) {
      text_[length_++] = c;
      text_[length_] = '\0';
    }
  }
  char text_[256] = {};
  uint32_t length_ = 0;
};
