// The floor the launcher's start-up and size are measured against: a bare
// Win32 program showing a window of the same size, style and title with the
// same two buttons and label, and nothing else (no icon, no manifest, no
// fonts, no record).
#include <windows.h>

namespace {

constexpr wchar_t kWindowClass[] = L"ReferenceWindowClass";
// The launcher keeps its texts as code page 936 bytes and converts them at the
// API; the reference does the same conversion so that both pay for it.
constexpr UINT kTextCodePage = 936;

struct Control {
  const wchar_t* type;
  DWORD style;
  const char* text;
  int left, top, width, height;
};

// The launcher's StartupWindow places these in its client area.
constexpr Control kControls[] = {
    // 困难难度
    {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, "\xc0\xa7\xc4\xd1\xc4\xd1\xb6\xc8", 136, 72, 72, 32},
    // 普通难度
    {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, "\xc6\xd5\xcd\xa8\xc4\xd1\xb6\xc8", 24, 72, 72, 32},
    // 请选择游戏难度： and a line break
    {L"STATIC", SS_LEFT, "\xc7\xeb\xd1\xa1\xd4\xf1\xd3\xce\xcf\xb7\xc4\xd1\xb6\xc8\xa3\xba\r\n", 32, 16, 136, 40},
};

// 启动游戏
constexpr char kTitle[] = "\xc6\xf4\xb6\xaf\xd3\xce\xcf\xb7";

// Enough for every text above; a text that does not fit shows empty.
void Widen(const char* text, wchar_t (&wide)[64]) {
  const int written = MultiByteToWideChar(kTextCodePage, 0, text, -1, wide, 64);
  if (written == 0) wide[0] = L'\0';
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = WindowProc;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&type)) return 1;

  wchar_t text[64];
  Widen(kTitle, text);
  // Outer size and screen position, as the launcher's window.
  HWND window = CreateWindowExW(0, kWindowClass, text, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                50, 50, 239, 141, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  int id = 101;
  for (const Control& control : kControls) {
    Widen(control.text, text);
    CreateWindowExW(0, control.type, text, WS_CHILD | WS_VISIBLE | control.style, control.left, control.top,
                    control.width, control.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)),
                    instance, nullptr);
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
