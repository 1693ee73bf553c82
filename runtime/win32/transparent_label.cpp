// The transparent label's window procedure.
#include "runtime/win32/transparent_label.h"

namespace {

// The font handle is kept in the window's extra bytes at offset 0; registration reserves one
// LONG_PTR for it, which Windows zeroes, so a label starts with no font.
constexpr int kFontSlot = 0;

void InvalidateBeneath(HWND label) {
  // The parent paints what shows through the label, so a change of text must
  // repaint the parent's background under the label as well.
  HWND parent = GetParent(label);
  RECT area;
  if (parent == nullptr || !GetWindowRect(label, &area)) return;
  // The screen rectangle is passed as its two corner points and becomes the parent's client
  // coordinates, which InvalidateRect needs.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  InvalidateRect(parent, &area, TRUE);
}

void Paint(HWND label) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(label, &paint);
  if (dc == nullptr) return;
  const int length = GetWindowTextLengthW(label);
  // Room for the text and its NUL; if the allocation fails nothing is drawn, but EndPaint still
  // runs.
  wchar_t* text = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(wchar_t)));
  if (text != nullptr) {
    const int copied = GetWindowTextW(label, text, length + 1);
    HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrW(label, kFontSlot));
    // The DC's own font is kept so it can be put back before EndPaint; with no font set, the DC's
    // default font draws the text.
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT client;
    GetClientRect(label, &client);
    DrawTextW(dc, text, copied, &client, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    if (previous != nullptr) SelectObject(dc, previous);
    HeapFree(GetProcessHeap(), 0, text);
  }
  EndPaint(label, &paint);
}

LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // no background of its own
    case WM_PAINT:
      Paint(label);
      return 0;
    case WM_SETFONT:
      // The label only remembers the handle and never deletes it; whoever created the font owns
      // it.
      SetWindowLongPtrW(label, kFontSlot, static_cast<LONG_PTR>(wParam));
      // The low word is the redraw flag, so a font set without redraw waits for the next paint.
      if (LOWORD(lParam) != 0) InvalidateBeneath(label);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrW(label, kFontSlot);
    case WM_SETTEXT: {
      // Default processing stores the new caption first, so the repaint asked for next draws it.
      const LRESULT result = DefWindowProcW(label, message, wParam, lParam);
      InvalidateBeneath(label);
      return result;
    }
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // clicks fall through to the window beneath
  }
  return DefWindowProcW(label, message, wParam, lParam);
}

}  // namespace

bool RegisterTransparentLabel(HINSTANCE instance) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = LabelProc;
  type.cbWndExtra = sizeof(LONG_PTR);
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.lpszClassName = kTransparentLabelClass;
  // A class already registered in this process counts as success, so a later call also succeeds.
  return RegisterClassExW(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
