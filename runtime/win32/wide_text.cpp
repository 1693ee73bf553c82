// The two-call conversions between code page 936 and UTF-16.
#include "runtime/win32/wide_text.h"

WideText::WideText(const char* bytes, int length) {
  // Empty text is a success with no buffer, since Windows would report a count of zero as failure.
  if (length == 0) {
    ok_ = true;
    return;
  }
  // The first call only counts the UTF-16 units; with an explicit length the output carries no
  // NUL, hence the extra unit below.
  const int needed = MultiByteToWideChar(kTextCodePage, 0, bytes, length, nullptr, 0);
  if (needed <= 0) return;
  text_ = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (static_cast<SIZE_T>(needed) + 1) * sizeof(wchar_t)));
  if (text_ == nullptr) return;
  const int written = MultiByteToWideChar(kTextCodePage, 0, bytes, length, text_, needed);
  // On any mismatch the buffer is freed and ok_ stays false, so Get() gives the empty text.
  if (written != needed) {
    HeapFree(GetProcessHeap(), 0, text_);
    text_ = nullptr;
    return;
  }
  text_[written] = L'\0';
  length_ = written;
  ok_ = true;
}

WideText::~WideText() {
  if (text_ != nullptr) HeapFree(GetProcessHeap(), 0, text_);
}

uint32_t NarrowText(const wchar_t* wide, int wideLength, char* buffer, uint32_t capacity) {
  // Zero here is a real length of zero, not an error.
  if (wideLength == 0) return 0;
  const int needed = WideCharToMultiByte(kTextCodePage, 0, wide, wideLength, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0xffffffffu;
  // A null or too small buffer gets only the needed size and is left untouched, so the caller can
  // retry with at least that many bytes.
  if (buffer == nullptr || static_cast<uint32_t>(needed) > capacity) return static_cast<uint32_t>(needed);
  const int written = WideCharToMultiByte(kTextCodePage, 0, wide, wideLength, buffer, needed, nullptr, nullptr);
  return written == needed ? static_cast<uint32_t>(written) : 0xffffffffu;
}

bool NarrowsWithoutLoss(const wchar_t* wide, int wideLength) {
  if (wideLength == 0) return true;
  // Without WC_NO_BEST_FIT_CHARS a look-alike ("A" for "Ä") would not count as
  // the default character, yet it names another file just the same.
  BOOL usedDefault = FALSE;
  const int needed =
      WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide, wideLength, nullptr, 0, nullptr, &usedDefault);
  // A zero count is a failed conversion, so it also counts as lossy.
  return needed > 0 && !usedDefault;
}
