// Texts cross into Windows here and nowhere else: code page 936 bytes become
// UTF-16 for the W functions, and UTF-16 from Windows becomes code page 936.
#pragma once

#include <windows.h>

#include <cstdint>

// Code page 936 is named outright: the program's texts are GBK whatever the
// system's ANSI code page is.
constexpr UINT kTextCodePage = 936;

class WideText {
 public:
  explicit WideText(const char* text) : WideText(text, text == nullptr ? 0 : lstrlenA(text)) {}
  WideText(const char* bytes, int length);
  ~WideText();
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

  // False when the text could not be converted; then Get() is the empty text.
  bool ok() const { return ok_; }
  const wchar_t* Get() const { return text_ != nullptr ? text_ : L""; }
  int length() const { return length_; }

 private:
  wchar_t* text_ = nullptr;
  int length_ = 0;
  bool ok_ = false;
};

// Writes wide as code page 936 into buffer when it fits (no NUL) and returns
// the byte length either way; 0xffffffff when it cannot be converted.
// Characters the code page lacks come out as '?' or a look-alike.
uint32_t NarrowText(const wchar_t* wide, int wideLength, char* buffer, uint32_t capacity);

// True when NarrowText gives every character of wide its own code page 936
// form, so the bytes name the same file as the UTF-16 text did.
bool NarrowsWithoutLoss(const wchar_t* wide, int wideLength);
