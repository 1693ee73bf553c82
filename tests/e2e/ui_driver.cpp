// Drives the launcher's window from outside the way a person would and reports
// what reached the screen; the end-to-end script runs it under wine.
//
// Usage: ui_driver COMMAND [ARGS]... [COMMAND [ARGS]...]...
// Commands run in order and share what they found (window, process, box), so
// one call can find the window, click and wait for the notice. Texts given as
// arguments use \uXXXX escapes: wine decodes raw UTF-8 arguments by the Unix
// locale, which under LANG=C is not UTF-8. Every text printed is escaped the
// same way (anything outside printable ASCII, the blank and '\' included), so
// the output is one plain line per fact that a shell script can compare.
// Times are FILETIME values (100 ns since 1601) of GetSystemTimePreciseAsFileTime:
// the same clock as the creation times GetProcessTimes gives the stub programs.
// Exit status: 0 all commands did what they say, 1 one failed (the reason is
// printed as an "error" line), 2 bad usage.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 10;
constexpr UINT kMessageTimeoutMs = 2000;
constexpr int kMessageBoxTextId = 0xFFFF;

struct Session {
  HWND window = nullptr;
  DWORD pid = 0;
  HANDLE process = nullptr;
  HWND box = nullptr;
};

// Console output goes through WriteFile so that a pipe gets bare LF line ends.
void Write(const std::string& line) {
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Decimal(uint64_t value) {
  char digits[24];
  int at = sizeof digits;
  digits[--at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string(digits + at);
}

std::string Signed(long value) { return value < 0 ? "-" + Decimal(0ull - static_cast<uint64_t>(value)) : Decimal(value); }

std::string Hex(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + out;
}

std::string Escape(const std::wstring& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (wchar_t c : text) {
    if (c > 0x20 && c < 0x7f && c != L'\\') {
      out += static_cast<char>(c);
    } else {
      unsigned unit = static_cast<uint16_t>(c);
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 15];
    }
  }
  return out.empty() ? "\"\"" : out;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Decodes \uXXXX; every other character stands for itself.
bool Unescape(const wchar_t* arg, std::wstring& out) {
  out.clear();
  for (const wchar_t* p = arg; *p != 0; ++p) {
    if (p[0] == L'\\' && p[1] == L'u') {
      unsigned unit = 0;
      for (int i = 2; i < 6; ++i) {
        int digit = HexDigit(p[i]);
        if (digit < 0) return false;
        unit = unit * 16 + static_cast<unsigned>(digit);
      }
      out += static_cast<wchar_t>(unit);
      p += 5;
    } else {
      out += *p;
    }
  }
  return true;
}

uint64_t Now() {
  FILETIME time;
  GetSystemTimePreciseAsFileTime(&time);
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool Fail(const std::string& why) {
  Write("error " + why);
  return false;
}

// Another process's control: GetWindowText would only read our own copy.
bool ReadText(HWND hwnd, std::wstring& text) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length)) return false;
  std::vector<wchar_t> buffer(length + 1, 0);
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                           kMessageTimeoutMs, &copied)) {
    return false;
  }
  text.assign(buffer.data(), copied);
  return true;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  int length = GetClassNameW(hwnd, name, 256);
  return std::wstring(name, length > 0 ? length : 0);
}

std::string Rect(const RECT& r) {
  return Signed(r.left) + "," + Signed(r.top) + "," + Signed(r.right - r.left) + "x" + Signed(r.bottom - r.top);
}

// Where a child sits in its parent's client area, as the window designer placed it.
RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    out.push_back(child);
  }
  return out;
}

struct TopLevelSearch {
  const std::wstring* title;  // null: any title
  const wchar_t* className;   // null: any class
  DWORD pid;                  // 0: any process
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<TopLevelSearch*>(param);
  if (!IsWindowVisible(hwnd)) return TRUE;
  if (search->pid != 0) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid) return TRUE;
  }
  if (search->className != nullptr && ClassOf(hwnd) != search->className) return TRUE;
  if (search->title != nullptr) {
    std::wstring text;
    if (!ReadText(hwnd, text) || text != *search->title) return TRUE;
  }
  search->found.push_back(hwnd);
  return TRUE;
}

std::vector<HWND> TopLevel(const std::wstring* title, const wchar_t* className, DWORD pid) {
  TopLevelSearch search{title, className, pid, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// SendInput wants 0..65535 across the primary screen; map to the pixel centre.
LONG Normalize(LONG pixel, int screenSize) {
  return static_cast<LONG>((static_cast<int64_t>(pixel) * 65536 + 32768) / screenSize);
}

// A real click: the pointer moves there and the button goes down and up, so the
// input takes the path a person's click takes (hit testing, disabled owners).
// SetCursorPos followed by button events lost the first click on a window that
// had just appeared; absolute SendInput moves did not.
bool ClickAt(POINT at, HWND expected, int clicks, uint64_t& sent, std::string& why) {
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT move = {};
  move.type = INPUT_MOUSE;
  move.mi.dx = Normalize(at.x, width);
  move.mi.dy = Normalize(at.y, height);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  if (SendInput(1, &move, sizeof move) != 1) {
    why = "SendInput-move-failed";
    return false;
  }
  POINT cursor = {};
  for (DWORD waited = 0; waited < 1000; waited += kPollMs) {
    GetCursorPos(&cursor);
    if (cursor.x == at.x && cursor.y == at.y) break;
    Sleep(kPollMs);
  }
  if (cursor.x != at.x || cursor.y != at.y) {
    why = "pointer-at-" + Signed(cursor.x) + "," + Signed(cursor.y) + "-not-" + Signed(at.x) + "," + Signed(at.y);
    return false;
  }
  HWND hit = WindowFromPoint(at);
  if (hit != expected) {
    why = "point-" + Signed(at.x) + "," + Signed(at.y) + "-shows-" + Escape(ClassOf(hit));
    return false;
  }
  // Each button event carries the position too: under load a late pointer
  // motion from the X server can move wine's cursor after our move.
  std::vector<INPUT> presses;
  for (int i = 0; i < clicks; ++i) {
    INPUT press = move;
    press.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    presses.push_back(press);
    press.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
    presses.push_back(press);
  }
  sent = Now();
  if (SendInput(static_cast<UINT>(presses.size()), presses.data(), sizeof(INPUT)) != presses.size()) {
    why = "SendInput-buttons-failed";
    return false;
  }
  return true;
}

POINT Centre(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool NeedWindow(const Session& s) {
  if (s.window == nullptr) return Fail("no window: find-window first");
  return true;
}

bool ParseNumber(const wchar_t* arg, DWORD& value) {
  wchar_t* end = nullptr;
  unsigned long parsed = std::wcstoul(arg, &end, 10);
  if (end == arg || *end != 0) return false;
  value = static_cast<DWORD>(parsed);
  return true;
}

bool FindWindowByTitle(Session& s, const std::wstring& title, DWORD timeout) {
  for (DWORD waited = 0;; waited += kPollMs) {
    std::vector<HWND> found = TopLevel(&title, nullptr, 0);
    if (found.size() > 1) return Fail("windows-titled " + Escape(title) + " count=" + Decimal(found.size()));
    if (found.size() == 1) {
      s.window = found[0];
      break;
    }
    if (waited >= timeout) return Fail("no window titled " + Escape(title));
    Sleep(kPollMs);
  }
  uint64_t found = Now();
  GetWindowThreadProcessId(s.window, &s.pid);
  s.process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, s.pid);
  if (s.process == nullptr) return Fail("cannot open process " + Decimal(s.pid));
  // Clicks sent before the program waits for input can land before it is ready.
  WaitForInputIdle(s.process, timeout);
  RECT r;
  GetWindowRect(s.window, &r);
  Write("window hwnd=" + Hex(reinterpret_cast<uintptr_t>(s.window)) + " pid=" + Decimal(s.pid) + " rect=" + Rect(r) +
        " found=" + Decimal(found));
  return true;
}

bool Dump(const Session& s) {
  if (!NeedWindow(s)) return false;
  std::wstring title;
  if (!ReadText(s.window, title)) return Fail("cannot read window title");
  RECT outer, client;
  GetWindowRect(s.window, &outer);
  GetClientRect(s.window, &client);
  Write("window title=" + Escape(title) + " class=" + Escape(ClassOf(s.window)) + " rect=" + Rect(outer) +
        " client=" + Signed(client.right) + "x" + Signed(client.bottom) + " enabled=" +
        Decimal(IsWindowEnabled(s.window) ? 1 : 0));
  for (HWND child : Children(s.window)) {
    std::wstring text;
    if (!ReadText(child, text)) return Fail("cannot read a child's text");
    Write("child class=" + Escape(ClassOf(child)) + " id=" + Decimal(static_cast<uint32_t>(GetDlgCtrlID(child))) +
          " text=" + Escape(text) + " rect=" + Rect(ChildRect(child)) + " visible=" +
          Decimal(IsWindowVisible(child) ? 1 : 0) + " enabled=" + Decimal(IsWindowEnabled(child) ? 1 : 0));
  }
  return true;
}

bool ChildByText(const Session& s, const std::wstring& caption, HWND& child) {
  child = nullptr;
  for (HWND candidate : Children(s.window)) {
    std::wstring text;
    if (!ReadText(candidate, text) || text != caption) continue;
    if (child != nullptr) return Fail("two controls read " + Escape(caption));
    child = candidate;
  }
  if (child == nullptr) return Fail("no control reads " + Escape(caption));
  return true;
}

bool Click(const Session& s, const std::wstring& caption, int clicks) {
  HWND control;
  if (!NeedWindow(s) || !ChildByText(s, caption, control)) return false;
  POINT at = Centre(control);
  uint64_t sent = 0;
  std::string why;
  if (!ClickAt(at, control, clicks, sent, why)) return Fail("click " + why);
  Write(std::string(clicks == 1 ? "click" : "double-click") + " text=" + Escape(caption) + " at=" + Signed(at.x) + "," +
        Signed(at.y) + " sent=" + Decimal(sent));
  return true;
}

// BM_CLICK must be posted: sent, it would block until the handler's modal box closes.
bool PostClick(const Session& s, const std::wstring& caption) {
  HWND control;
  if (!NeedWindow(s) || !ChildByText(s, caption, control)) return false;
  uint64_t sent = Now();
  if (!PostMessageW(control, BM_CLICK, 0, 0)) return Fail("PostMessage BM_CLICK failed");
  Write("post-click text=" + Escape(caption) + " sent=" + Decimal(sent));
  return true;
}

std::string BoxLine(const Session& s, HWND box, const std::wstring& title, const std::wstring& text, uint64_t found) {
  size_t buttons = 0;
  for (HWND child : Children(box)) {
    if (ClassOf(child) == L"Button" && IsWindowVisible(child)) ++buttons;
  }
  HWND owner = GetWindow(box, GW_OWNER);
  return "box hwnd=" + Hex(reinterpret_cast<uintptr_t>(box)) + " title=" + Escape(title) + " text=" + Escape(text) +
         " buttons=" + Decimal(buttons) + " owned-by-window=" + Decimal(owner == s.window ? 1 : 0) +
         " window-enabled=" + Decimal(IsWindowEnabled(s.window) ? 1 : 0) + " found=" + Decimal(found);
}

// A message box is a visible top-level #32770 of the launcher's process; its
// text is the static control 0xFFFF and may arrive a moment after the box.
bool WaitBox(Session& s, DWORD timeout) {
  if (!NeedWindow(s)) return false;
  HWND box = nullptr;
  uint64_t found = 0;
  DWORD waited = 0;
  for (;; waited += kPollMs) {
    std::vector<HWND> boxes = TopLevel(nullptr, L"#32770", s.pid);
    if (boxes.size() > 1) return Fail("boxes-open count=" + Decimal(boxes.size()));
    if (boxes.size() == 1) {
      box = boxes[0];
      found = Now();
      break;
    }
    if (waited >= timeout) return Fail("no message box within " + Decimal(timeout) + " ms");
    Sleep(kPollMs);
  }
  std::wstring text, title;
  for (;; waited += kPollMs) {
    HWND label = GetDlgItem(box, kMessageBoxTextId);
    if (label != nullptr && ReadText(label, text) && !text.empty()) break;
    if (waited >= timeout) return Fail("message box shows no text");
    Sleep(kPollMs);
  }
  if (!ReadText(box, title)) return Fail("cannot read message box title");
  s.box = box;
  Write(BoxLine(s, box, title, text, found));
  return true;
}

std::string Describe(HWND hwnd) {
  if (hwnd == nullptr) return "none";
  std::wstring text;
  ReadText(hwnd, text);
  return Escape(ClassOf(hwnd)) + ":" + Escape(text);
}

// Which windows of the box's thread hold the input: when a click goes nowhere,
// a capture or focus held elsewhere is the usual reason.
std::string InputState(HWND box) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info)) return "thread-state-unknown";
  POINT cursor = {};
  GetCursorPos(&cursor);
  return "pointer=" + Signed(cursor.x) + "," + Signed(cursor.y) + " capture=" + Describe(info.hwndCapture) + " active=" + Describe(info.hwndActive) +
         " focus=" + Describe(info.hwndFocus) + " foreground=" + Describe(GetForegroundWindow());
}

bool WaitUntilGone(HWND hwnd, DWORD timeout) {
  for (DWORD waited = 0; IsWindow(hwnd) && IsWindowVisible(hwnd); waited += kPollMs) {
    if (waited >= timeout) return false;
    Sleep(kPollMs);
  }
  return true;
}

// Presses the box's one button as a person would; if something covers it, the
// box is answered with IDOK the way its button would.
bool CloseBox(Session& s) {
  if (s.box == nullptr && !WaitBox(s, 0)) return false;
  HWND button = nullptr;
  for (HWND child : Children(s.box)) {
    if (ClassOf(child) == L"Button" && IsWindowVisible(child)) button = child;
  }
  std::string method = "click";
  std::string why = "no-button";
  uint64_t pressed = 0;
  if (button == nullptr || !ClickAt(Centre(button), button, 1, pressed, why)) {
    method = "post-idok(" + why + ")";
    pressed = Now();
    PostMessageW(s.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  if (!WaitUntilGone(s.box, 5000)) return Fail("message box still open after " + method + " " + InputState(s.box));
  uint64_t closed = Now();
  s.box = nullptr;
  Write("close-box method=" + method + " pressed=" + Decimal(pressed) + " closed=" + Decimal(closed));
  return true;
}

// Asks the window what part of it a screen point is, as the pointer would.
bool HitTest(HWND hwnd, POINT at, LONG& hit) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y), SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                           &answer)) {
    return false;
  }
  hit = static_cast<LONG>(static_cast<LONG_PTR>(answer));  // HTERROR and HTTRANSPARENT are negative
  return true;
}

// Closes the window from its title bar: a real click on the close button its
// title bar shows, or else the SC_CLOSE that such a click sends.
bool CloseWindow(const Session& s) {
  if (!NeedWindow(s)) return false;
  RECT r;
  GetWindowRect(s.window, &r);
  int captionBottom = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  POINT closeAt = {-1, -1};
  for (LONG y = r.top + 2; y < captionBottom && closeAt.x < 0; y += 2) {
    for (LONG x = r.right - 2; x > r.right - 60 && closeAt.x < 0; x -= 2) {
      LONG hit = 0;
      if (HitTest(s.window, POINT{x, y}, hit) && hit == HTCLOSE) closeAt = POINT{x, y};
    }
  }
  uint64_t sent = 0;
  std::string method = "click";
  std::string why = "no-close-button";
  if (closeAt.x < 0 || !ClickAt(closeAt, s.window, 1, sent, why)) {
    method = "post-sc-close(" + why + ")";
    sent = Now();
    if (!PostMessageW(s.window, WM_SYSCOMMAND, SC_CLOSE, 0)) return Fail("PostMessage SC_CLOSE failed");
  }
  Write("close-window method=" + method + " sent=" + Decimal(sent));
  return true;
}

bool WaitGone(const Session& s, DWORD timeout) {
  if (!NeedWindow(s)) return false;
  if (!WaitUntilGone(s.window, timeout)) return Fail("window still shown");
  Write("window-gone at=" + Decimal(Now()));
  return true;
}

bool WaitExit(const Session& s, DWORD timeout) {
  if (!NeedWindow(s)) return false;
  if (WaitForSingleObject(s.process, timeout) != WAIT_OBJECT_0) return Fail("process still running");
  DWORD code = 0;
  GetExitCodeProcess(s.process, &code);
  Write("exit code=" + Decimal(code) + " at=" + Decimal(Now()));
  return true;
}

std::string Flag(LONG_PTR style, LONG_PTR bits) { return (style & bits) == bits ? "1" : "0"; }

// The frame the window has: its style bits (GetWindowLongPtrW reads another
// process's window too), and what a person grabbing its outer edge would get.
// The outermost pixels of the four sides and four corners answer
// HTLEFT..HTBOTTOMRIGHT only on a sizing edge; a fixed frame answered HTBORDER
// at all eight under wine.
bool Frame(const Session& s) {
  if (!NeedWindow(s)) return false;
  const LONG_PTR style = GetWindowLongPtrW(s.window, GWL_STYLE);
  RECT r;
  GetWindowRect(s.window, &r);
  const LONG midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
  const POINT edges[] = {{r.left, midY}, {r.right - 1, midY},  {midX, r.top},          {midX, r.bottom - 1},
                         {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
  std::string hits;
  int sizing = 0;
  for (const POINT& at : edges) {
    LONG hit = 0;
    if (!HitTest(s.window, at, hit)) return Fail("no answer to WM_NCHITTEST");
    if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) ++sizing;
    hits += (hits.empty() ? "" : ",") + Signed(hit);
  }
  Write("frame style=" + Hex(static_cast<uint32_t>(style)) + " caption=" + Flag(style, WS_CAPTION) +
        " system-menu=" + Flag(style, WS_SYSMENU) + " minimize-box=" + Flag(style, WS_MINIMIZEBOX) +
        " maximize-box=" + Flag(style, WS_MAXIMIZEBOX) + " thick-frame=" + Flag(style, WS_THICKFRAME) +
        " sizing-edges=" + Decimal(sizing) + " edge-hits=" + hits);
  return true;
}

// What a screenshot taken now shows of the title bar: the size its small icon
// is drawn at, and whether the window is in front with nothing above it
// overlapping it.
bool TitleIcon(const Session& s) {
  if (!NeedWindow(s)) return false;
  RECT r;
  GetWindowRect(s.window, &r);
  int covering = 0;
  for (HWND above = GetWindow(s.window, GW_HWNDPREV); above != nullptr; above = GetWindow(above, GW_HWNDPREV)) {
    RECT other, overlap;
    if (IsWindowVisible(above) && GetWindowRect(above, &other) && IntersectRect(&overlap, &r, &other)) ++covering;
  }
  Write("title-icon small=" + Signed(GetSystemMetrics(SM_CXSMICON)) + "x" + Signed(GetSystemMetrics(SM_CYSMICON)) +
        " big=" + Signed(GetSystemMetrics(SM_CXICON)) + "x" + Signed(GetSystemMetrics(SM_CYICON)) +
        " foreground=" + Decimal(GetForegroundWindow() == s.window ? 1 : 0) + " covered-by=" + Decimal(covering));
  return true;
}

// Polls the window's outer rect until it differs from before or settle ms
// have passed: that a window stays put can only be seen by waiting. Then its
// rect and whether it counts as maximized.
std::string RectAfter(HWND hwnd, const RECT& before, DWORD settle) {
  RECT now = before;
  DWORD waited = 0;
  for (;; waited += kPollMs) {
    GetWindowRect(hwnd, &now);
    if (!EqualRect(&now, &before) || waited >= settle) break;
    Sleep(kPollMs);
  }
  return "rect=" + Rect(now) + " zoomed=" + Decimal(IsZoomed(hwnd) ? 1 : 0) + " waited=" + Decimal(waited);
}

// A person's double click on the title bar, away from its icon and buttons: at
// the caption's middle height, the first point from the window's centre
// leftwards that answers HTCAPTION. Where the frame lets it, this maximizes
// the window within 10-20 ms (measured under wine, both builds).
bool DoubleClickCaption(const Session& s, DWORD settle) {
  if (!NeedWindow(s)) return false;
  RECT before;
  GetWindowRect(s.window, &before);
  const LONG y = before.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  POINT at = {-1, -1};
  for (LONG x = (before.left + before.right) / 2; x > before.left && at.x < 0; x -= 2) {
    LONG hit = 0;
    if (HitTest(s.window, POINT{x, y}, hit) && hit == HTCAPTION) at = POINT{x, y};
  }
  if (at.x < 0) return Fail("no title bar point answers HTCAPTION");
  uint64_t sent = 0;
  std::string why;
  if (!ClickAt(at, s.window, 2, sent, why)) return Fail("double-click-caption " + why);
  Write("double-click-caption at=" + Signed(at.x) + "," + Signed(at.y) + " sent=" + Decimal(sent) + " before=" +
        Rect(before) + " " + RectAfter(s.window, before, settle));
  return true;
}

// Proves that the launcher's buttons come from comctl32 version 6, bound
// through its manifest: only version 6 buttons answer BCM_GETIDEALSIZE (with
// the size they would like), and the answer is written into a SIZE that must
// lie in the launcher's own memory. A program without the manifest leaves the
// SIZE untouched and answers 0.
bool CheckComctl6(const Session& s) {
  if (!NeedWindow(s)) return false;
  HWND button = FindWindowExW(s.window, nullptr, L"Button", nullptr);
  if (button == nullptr) return Fail("no button in the window");
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, s.pid);
  if (process == nullptr) return Fail("cannot open the launcher's memory");
  void* remote = VirtualAllocEx(process, nullptr, sizeof(SIZE), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  SIZE ideal{-1, -1};
  DWORD_PTR answer = 0;
  bool asked = remote != nullptr && WriteProcessMemory(process, remote, &ideal, sizeof ideal, nullptr) &&
               SendMessageTimeoutW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(remote),
                                   SMTO_ABORTIFHUNG, kMessageTimeoutMs, &answer) != 0 &&
               ReadProcessMemory(process, remote, &ideal, sizeof ideal, nullptr);
  if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  if (!asked) return Fail("cannot ask the button for its ideal size");
  Write("comctl6 answer=" + Decimal(answer) + " ideal=" + Signed(ideal.cx) + "x" + Signed(ideal.cy));
  if (answer == 0 || ideal.cx <= 0 || ideal.cy <= 0) return Fail("the button is not a common controls 6 button");
  return true;
}

// What GetShortPathNameW makes of a path, so a test can name the folder the
// way a program given the short name would.
bool ShortPath(const std::wstring& path) {
  DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  for (int attempt = 0; attempt < 3 && size != 0; ++attempt) {
    std::vector<wchar_t> buffer(size, 0);
    const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), size);
    if (length != 0 && length < size) {
      Write("short-path long=" + Escape(path) + " short=" + Escape(std::wstring(buffer.data(), length)));
      return true;
    }
    size = length;
  }
  const DWORD error = GetLastError();
  return Fail("GetShortPathNameW " + Escape(path) + " error=" + Decimal(error));
}

// What a window is to the launcher: its window, one of its controls, its
// message box or a control of that box, someone else's, or no window at all.
std::string RoleOf(const Session& s, HWND hwnd) {
  if (hwnd == nullptr) return "none";
  if (hwnd == s.window) return "window";
  if (IsChild(s.window, hwnd)) return "control";
  HWND top = GetAncestor(hwnd, GA_ROOT);
  DWORD pid = 0;
  GetWindowThreadProcessId(top, &pid);
  if (pid == s.pid && ClassOf(top) == L"#32770") return top == hwnd ? "box" : "box-control";
  return "other";
}

// Where a key pressed now would go: the focus of the launcher's thread (as
// its class and text), the thread's active window, and the foreground window,
// whose thread the keyboard feeds.
std::string KeyboardState(const Session& s, HWND& focus) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  focus = nullptr;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(s.window, nullptr), &info)) return "";
  focus = info.hwndFocus;
  std::wstring text;
  if (focus != nullptr) ReadText(focus, text);
  return "on=" + RoleOf(s, focus) + " class=" + Escape(focus != nullptr ? ClassOf(focus) : L"") +
         " text=" + Escape(text) + " active=" + RoleOf(s, info.hwndActive) +
         " foreground=" + RoleOf(s, GetForegroundWindow()) +
         " boxes=" + Decimal(TopLevel(nullptr, L"#32770", s.pid).size());
}

bool Focus(const Session& s) {
  if (!NeedWindow(s)) return false;
  HWND focus;
  std::string state = KeyboardState(s, focus);
  if (state.empty()) return Fail("GetGUIThreadInfo failed");
  Write("focus " + state);
  return true;
}

// Waits until the focus is on the launcher's window or one of its controls and
// that reads caption: SendInput returns before the launcher's thread has taken
// the key, and a focus read at once still showed the one before it.
bool WaitFocus(const Session& s, const std::wstring& caption, DWORD timeout) {
  if (!NeedWindow(s)) return false;
  for (DWORD waited = 0;; waited += kPollMs) {
    HWND focus;
    std::string state = KeyboardState(s, focus);
    if (state.empty()) return Fail("GetGUIThreadInfo failed");
    std::wstring text;
    if (focus != nullptr && (focus == s.window || IsChild(s.window, focus)) && ReadText(focus, text) &&
        text == caption) {
      Write("focus " + state);
      return true;
    }
    if (waited >= timeout) {
      return Fail("focus not on " + Escape(caption) + " within " + Decimal(timeout) + " ms: " + state);
    }
    Sleep(kPollMs);
  }
}

struct Key {
  const wchar_t* name;
  WORD code;
  bool shift;
};

constexpr Key kKeys[] = {
    {L"tab", VK_TAB, false},      {L"shift-tab", VK_TAB, true},  {L"space", VK_SPACE, false},
    {L"enter", VK_RETURN, false}, {L"escape", VK_ESCAPE, false},
};

const Key* KeyNamed(const std::wstring& name) {
  for (const Key& key : kKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

// A real key press: down and up through SendInput, so it reaches whichever
// window holds the focus of the foreground thread, the way a person's does.
bool SendKey(const Key& key, uint64_t& sent) {
  std::vector<INPUT> strokes;
  auto Stroke = [&strokes](WORD code, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    strokes.push_back(input);
  };
  if (key.shift) Stroke(VK_SHIFT, false);
  Stroke(key.code, false);
  Stroke(key.code, true);
  if (key.shift) Stroke(VK_SHIFT, true);
  sent = Now();
  return SendInput(static_cast<UINT>(strokes.size()), strokes.data(), sizeof(INPUT)) == strokes.size();
}

// Sends the key named; state says where it was headed when it was sent.
// Nothing is brought to the foreground first: the launcher's window opens
// active, foreground and with the focus on itself, as a player finds it (seen
// for both builds).
bool PressNamedKey(const Session& s, const std::wstring& name, std::string& state, uint64_t& sent) {
  const Key* key = KeyNamed(name);
  if (key == nullptr) return Fail("unknown key " + Escape(name));
  HWND focus;
  state = KeyboardState(s, focus);
  if (state.empty()) return Fail("GetGUIThreadInfo failed");
  if (!SendKey(*key, sent)) return Fail("SendInput-keys-failed");
  return true;
}

bool PressKey(const Session& s, const std::wstring& name) {
  if (!NeedWindow(s)) return false;
  std::string state;
  uint64_t sent = 0;
  if (!PressNamedKey(s, name, state, sent)) return false;
  Write("key name=" + Escape(name) + " " + state + " sent=" + Decimal(sent));
  return true;
}

// Answers the box from the keyboard (Space or Enter on the button that holds
// its focus, or Esc), with no fallback: a box that ignores the key fails the
// command. The line says where the focus was when the key was sent.
bool CloseBoxByKey(Session& s, const std::wstring& name) {
  if (s.box == nullptr && !WaitBox(s, 0)) return false;
  std::string state;
  uint64_t pressed = 0;
  if (!PressNamedKey(s, name, state, pressed)) return false;
  if (!WaitUntilGone(s.box, 5000)) {
    return Fail("message box still open after key " + Escape(name) + " " + InputState(s.box));
  }
  uint64_t closed = Now();
  s.box = nullptr;
  Write("close-box method=key-" + Escape(name) + " " + state + " pressed=" + Decimal(pressed) +
        " closed=" + Decimal(closed));
  return true;
}

void Usage() {
  Write(
      "usage: ui_driver COMMAND [ARGS]...\n"
      "  find-window TITLE TIMEOUT_MS   dump   click CAPTION   double-click CAPTION\n"
      "  frame   title-icon   double-click-caption SETTLE_MS\n"
      "  post-click CAPTION   wait-box TIMEOUT_MS   close-box   close-window\n"
      "  wait-gone TIMEOUT_MS   wait-exit TIMEOUT_MS   check-comctl6   short-path PATH\n"
      "  focus   wait-focus CAPTION TIMEOUT_MS   key KEY   close-box-key KEY\n"
      "  (KEY: tab shift-tab space enter escape)\n"
      "texts as \\uXXXX escapes; times in 100 ns units since 1601");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Session s;
  int i = 1;
  if (argc < 2) {
    Usage();
    return 2;
  }
  // Each command takes a fixed number of arguments; read them or stop with usage.
  auto Text = [&](std::wstring& out) { return i < argc && Unescape(argv[i++], out); };
  auto Number = [&](DWORD& out) { return i < argc && ParseNumber(argv[i++], out); };
  while (i < argc) {
    std::wstring command = argv[i++];
    std::wstring text;
    DWORD number = 0;
    bool ok;
    if (command == L"find-window") {
      if (!Text(text) || !Number(number)) break;
      ok = FindWindowByTitle(s, text, number);
    } else if (command == L"dump") {
      ok = Dump(s);
    } else if (command == L"click" || command == L"double-click") {
      if (!Text(text)) break;
      ok = Click(s, text, command == L"click" ? 1 : 2);
    } else if (command == L"post-click") {
      if (!Text(text)) break;
      ok = PostClick(s, text);
    } else if (command == L"wait-box") {
      if (!Number(number)) break;
      ok = WaitBox(s, number);
    } else if (command == L"close-box") {
      ok = CloseBox(s);
    } else if (command == L"close-window") {
      ok = CloseWindow(s);
    } else if (command == L"frame") {
      ok = Frame(s);
    } else if (command == L"title-icon") {
      ok = TitleIcon(s);
    } else if (command == L"double-click-caption") {
      if (!Number(number)) break;
      ok = DoubleClickCaption(s, number);
    } else if (command == L"wait-gone") {
      if (!Number(number)) break;
      ok = WaitGone(s, number);
    } else if (command == L"wait-exit") {
      if (!Number(number)) break;
      ok = WaitExit(s, number);
    } else if (command == L"check-comctl6") {
      ok = CheckComctl6(s);
    } else if (command == L"short-path") {
      if (!Text(text)) break;
      ok = ShortPath(text);
    } else if (command == L"focus") {
      ok = Focus(s);
    } else if (command == L"wait-focus") {
      if (!Text(text) || !Number(number)) break;
      ok = WaitFocus(s, text, number);
    } else if (command == L"key") {
      if (!Text(text)) break;
      ok = PressKey(s, text);
    } else if (command == L"close-box-key") {
      if (!Text(text)) break;
      ok = CloseBoxByKey(s, text);
    } else {
      Write("error unknown command " + Escape(command));
      Usage();
      return 2;
    }
    if (!ok) return 1;
    if (i == argc) return 0;
  }
  Write("error missing or bad argument");
  Usage();
  return 2;
}
