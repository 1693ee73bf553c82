// The win32 backend's behaviour.
#include "runtime/win32/win32_platform.h"

#include <commctrl.h>

#include "runtime/core.h"
#include "runtime/win32/icon.h"
#include "runtime/win32/transparent_label.h"
#include "runtime/win32/wide_text.h"

namespace {

constexpr wchar_t kWindowClass[] = L"StartupWindowClass";
constexpr int kFirstControlId = 100;
// Bit 0 of a unit's flags word shows it; bit 2 lets Tab stop on it.
constexpr uint32_t kFlagVisible = 1u << 0;
constexpr uint32_t kFlagTabStop = 1u << 2;

HFONT FontFrom(const FontDefinition& font) {
  // The face ends at its first NUL; what follows it in the field is noise.
  int faceLength = 0;
  while (faceLength < 32 && font.faceName[faceLength] != 0) ++faceLength;
  WideText face(reinterpret_cast<const char*>(font.faceName), faceLength);
  if (!face.ok() || face.length() >= LF_FACESIZE) return nullptr;
  LOGFONTW logFont{};
  logFont.lfHeight = font.height;
  logFont.lfWidth = font.width;
  logFont.lfEscapement = font.escapement;
  logFont.lfOrientation = font.orientation;
  logFont.lfWeight = font.weight;
  logFont.lfItalic = font.italic;
  logFont.lfUnderline = font.underline;
  logFont.lfStrikeOut = font.strikeOut;
  logFont.lfCharSet = font.charSet;
  logFont.lfOutPrecision = font.outPrecision;
  logFont.lfClipPrecision = font.clipPrecision;
  logFont.lfQuality = font.quality;
  logFont.lfPitchAndFamily = font.pitchAndFamily;
  lstrcpynW(logFont.lfFaceName, face.Get(), LF_FACESIZE);
  return CreateFontIndirectW(&logFont);
}

// The program's own file name on the process heap, NUL-terminated; null when
// there is none.
wchar_t* ModuleFileName(DWORD& length) {
  // Long paths are allowed, so the module name may need more than MAX_PATH.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    wchar_t* name = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, size * sizeof(wchar_t)));
    if (name == nullptr) return nullptr;
    length = GetModuleFileNameW(nullptr, name, size);
    if (length != 0 && length < size) return name;
    HeapFree(GetProcessHeap(), 0, name);
    if (length == 0) return nullptr;
  }
  return nullptr;
}

// The short (8.3) form of path on the process heap, NUL-terminated; null when
// Windows gives none.
wchar_t* ShortPathName(const wchar_t* path, DWORD& length) {
  DWORD size = GetShortPathNameW(path, nullptr, 0);
  // The answer counts the NUL; a second try covers a name that grew meanwhile.
  for (int attempt = 0; attempt < 2 && size != 0; ++attempt) {
    wchar_t* shortName = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, size * sizeof(wchar_t)));
    if (shortName == nullptr) return nullptr;
    length = GetShortPathNameW(path, shortName, size);
    if (length != 0 && length < size) return shortName;
    HeapFree(GetProcessHeap(), 0, shortName);
    size = length;
  }
  return nullptr;
}

}  // namespace

void* Win32Platform::AllocateBytes(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void Win32Platform::FreeBytes(void* block) { HeapFree(GetProcessHeap(), 0, block); }

uint32_t Win32Platform::RunDirectory(char* buffer, uint32_t capacity) {
  DWORD length = 0;
  wchar_t* name = ModuleFileName(length);
  if (name == nullptr) return kNoRunDirectory;
  // The run directory is the folder part, without the separator before the file name.
  int folderLength = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (name[i] == L'\\' || name[i] == L'/') folderLength = static_cast<int>(i);
  }
  uint32_t result;
  if (NarrowsWithoutLoss(name, folderLength)) {
    result = NarrowText(name, folderLength, buffer, capacity);
  } else {
    // The game's paths are code page 936 texts joined to this folder, so a
    // name the code page cannot hold (Hangul, "Ä") would turn into '?' and
    // name no file. The folder's short name is plain ASCII where the volume
    // keeps short names (on Windows the system volume does by default; wine
    // makes one for every name, "...\게임 폴더\Äpfel" becomes
    // "...\____~YSW\_PFE~FOZ") and names the same folder. Where there is none
    // that fits, the lossy name is still the best there is.
    name[folderLength] = L'\0';
    DWORD shortLength = 0;
    wchar_t* shortName = ShortPathName(name, shortLength);
    if (shortName != nullptr && NarrowsWithoutLoss(shortName, static_cast<int>(shortLength))) {
      result = NarrowText(shortName, static_cast<int>(shortLength), buffer, capacity);
    } else {
      result = NarrowText(name, folderLength, buffer, capacity);
    }
    if (shortName != nullptr) HeapFree(GetProcessHeap(), 0, shortName);
  }
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

bool Win32Platform::StartProgram(const char* path) {
  WideText application(path);
  if (!application.ok() || application.length() == 0) return false;
  // The file is named as the application itself, so Windows neither searches
  // for it nor splits the path at a blank ("C:\My Games\..." never tries
  // "C:\My.exe"). The command line the program sees is that path, quoted.
  const int length = application.length();
  wchar_t* commandLine =
      static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (static_cast<SIZE_T>(length) + 3) * sizeof(wchar_t)));
  if (commandLine == nullptr) return false;
  commandLine[0] = L'"';
  CopyMemory(commandLine + 1, application.Get(), length * sizeof(wchar_t));
  commandLine[length + 1] = L'"';
  commandLine[length + 2] = L'\0';

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(application.Get(), commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  HeapFree(GetProcessHeap(), 0, commandLine);
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

int32_t Win32Platform::ShowMessageBox(const char* text, int32_t style, const char* title) {
  WideText wideText(text);
  WideText wideTitle(title);
  // Owned by the window, so the window takes no clicks while the box is open.
  ++openBoxes_;
  const int answer = MessageBoxW(window_, wideText.Get(), wideTitle.Get(), static_cast<UINT>(style));
  --openBoxes_;
  return answer;
}

bool Win32Platform::AddControl(const UnitDefinition& unit, int controlId) {
  const wchar_t* type = nullptr;
  DWORD style = WS_CHILD;
  DWORD extendedStyle = 0;
  if (unit.unitType == kUnitTypeButton) {
    type = L"BUTTON";
    style |= BS_PUSHBUTTON;
  } else if (unit.unitType == kUnitTypeTransparentLabel) {
    type = kTransparentLabelClass;
    extendedStyle = WS_EX_TRANSPARENT;
  } else {
    return false;
  }
  if (unit.flags & kFlagVisible) style |= WS_VISIBLE;
  if (unit.flags & kFlagTabStop) style |= WS_TABSTOP;

  WideText caption(reinterpret_cast<const char*>(unit.caption.data), static_cast<int>(unit.caption.size));
  if (!caption.ok()) return false;
  HWND control = CreateWindowExW(extendedStyle, type, caption.Get(), style, unit.left, unit.top, unit.width,
                                 unit.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                                 instance_, nullptr);
  if (control == nullptr) return false;
  controls_[controlCount_++] = Control{control, unit.unitId};
  if (unit.hasFont) {
    HFONT font = FontFrom(unit.font);
    if (font != nullptr) {
      fonts_[fontCount_++] = font;
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
  }
  return true;
}

bool Win32Platform::BuildWindow(const WindowDefinition& definition) {
  if (window_ != nullptr || definition.unitCount == 0 || definition.units[0].unitType != kUnitTypeWindow) {
    return false;
  }
  // The buttons come from the common controls the manifest binds.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = WindowProc;
  type.hInstance = instance_;
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&type) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  if (!RegisterTransparentLabel(instance_)) return false;

  const UnitDefinition& unit = definition.units[0];
  WideText title(reinterpret_cast<const char*>(unit.caption.data), static_cast<int>(unit.caption.size));
  if (!title.ok()) return false;
  // A fixed frame: the stored width and height are the window's outer size,
  // its left and top are screen coordinates, and the controls' places count
  // from the corner of its client area.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  HWND window = CreateWindowExW(0, kWindowClass, title.Get(), style, unit.left, unit.top, unit.width, unit.height,
                                nullptr, nullptr, instance_, this);
  if (window == nullptr) return false;
  windowId_ = definition.windowId;
  windowUnitId_ = unit.unitId;

  bigIcon_ = IconFromFile(unit.icon, GetSystemMetrics(SM_CXICON));
  smallIcon_ = IconFromFile(unit.icon, GetSystemMetrics(SM_CXSMICON));
  if (bigIcon_ != nullptr) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  if (smallIcon_ != nullptr) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  for (uint32_t i = 1; i < definition.unitCount; ++i) {
    if (!AddControl(definition.units[i], kFirstControlId + static_cast<int>(i))) {
      ::DestroyWindow(window);
      return false;
    }
  }
  ShowWindow(window, (unit.flags & kFlagVisible) ? SW_SHOWNORMAL : SW_HIDE);
  UpdateWindow(window);
  return true;
}

bool Win32Platform::DestroyWindow(uint32_t windowId, uint32_t unitId) {
  if (window_ == nullptr || windowId != windowId_ || unitId != windowUnitId_) return false;
  return ::DestroyWindow(window_) != FALSE;
}

void Win32Platform::RunMessageLoop() {
  MSG message;
  while (window_ != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab moves between the buttons and Space presses one, as in a dialog.
    if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Platform::EndProcess(int32_t exitCode) { ExitProcess(static_cast<UINT>(exitCode)); }

void Win32Platform::ReportError(const char* message) {
  WideText text(message);
  OutputDebugStringW(text.Get());
  MessageBoxW(window_, text.Get(), L"Launcher", MB_OK | MB_ICONERROR);
}

void Win32Platform::ReleaseWindowResources() {
  for (uint32_t i = 0; i < fontCount_; ++i) DeleteObject(fonts_[i]);
  fontCount_ = 0;
  controlCount_ = 0;
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
  bigIcon_ = smallIcon_ = nullptr;
}

LRESULT CALLBACK Win32Platform::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Platform*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(window, message, wParam, lParam);
}

LRESULT Win32Platform::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0 && openBoxes_ == 0) {
        for (uint32_t i = 0; i < controlCount_; ++i) {
          if (controls_[i].handle == reinterpret_cast<HWND>(lParam)) {
            DeliverUnitEvent(controls_[i].unitId, kClickEvent);
            break;
          }
        }
        return 0;
      }
      break;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      ReleaseWindowResources();
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
