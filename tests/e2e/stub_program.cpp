// Stands in for the game, its companion and the decoy in end-to-end tests: it
// appends one line saying how it was started to the log that E2E_LOG names,
// then exits (when E2E_STUB_DELAY_MS is set, it waits that long first). The
// line is UTF-8 and its fields are tab-separated (no Windows path holds a tab):
//   started TIME MODULE COMMANDLINE argv N ARG... crt M ARG...
// TIME is the creation time (FILETIME, 100 ns since 1601, decimal), MODULE the
// path GetModuleFileNameW gives, COMMANDLINE the raw GetCommandLineW text,
// "argv" the N arguments CommandLineToArgvW makes of it, "crt" the M the C
// runtime made (__argc, __wargv). Both splits are there because a program
// may read its command line either way, and a launcher's quoting is right
// only when both agree on the path it meant.
// The creation time is the moment the process was made, not when the line is
// written: process start under wine takes a few hundred milliseconds, so only
// that time orders it against the driver's clock.
// Exit status 0 when the line was written; otherwise which step failed. A line
// that would not fit, or a field holding a tab or line break, is never
// written: a cut or ambiguous line would read as a different start.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>

namespace {

// Room for a full-length command line (32767 UTF-16 units, up to three UTF-8
// bytes each) three times over: raw, as argv split it and as the C runtime did.
constexpr int kLineCapacity = 1 << 19;

class Line {
 public:
  // The line lives on the process heap: a buffer this size in the image
  // would take as much room in the file.
  Line() : line_(static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kLineCapacity))), ok_(line_ != nullptr) {}
  ~Line() {
    if (line_ != nullptr) HeapFree(GetProcessHeap(), 0, line_);
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // False once something did not fit or could not be written faithfully.
  bool ok() const { return ok_; }
  const char* bytes() const { return line_; }
  int length() const { return at_; }

  void Add(const char* text) {
    for (const char* p = text; *p != 0; ++p) AddByte(*p);
  }

  void AddDecimal(uint64_t value) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) AddByte(digits[--count]);
  }

  // A field: the separator, then the text as UTF-8.
  void AddField(const wchar_t* text) {
    AddByte('\t');
    if (!ok_ || text == nullptr) {
      ok_ = false;
      return;
    }
    int length = 0;
    for (; text[length] != 0; ++length) {
      if (text[length] == L'\t' || text[length] == L'\n' || text[length] == L'\r') ok_ = false;
    }
    if (!ok_ || length == 0) return;
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    // The line end still needs its byte.
    if (needed <= 0 || needed >= kLineCapacity - at_) {
      ok_ = false;
      return;
    }
    if (WideCharToMultiByte(CP_UTF8, 0, text, length, line_ + at_, needed, nullptr, nullptr) != needed) {
      ok_ = false;
      return;
    }
    at_ += needed;
  }

  void AddList(const char* name, int count, wchar_t* const* items) {
    AddByte('\t');
    Add(name);
    AddByte('\t');
    AddDecimal(count < 0 ? 0 : static_cast<uint64_t>(count));
    if (count < 0 || (count > 0 && items == nullptr)) ok_ = false;
    for (int i = 0; i < count && ok_; ++i) AddField(items[i]);
  }

  void AddByte(char c) {
    if (!ok_ || at_ >= kLineCapacity) {
      ok_ = false;
      return;
    }
    line_[at_++] = c;
  }

 private:
  char* line_;
  int at_ = 0;
  bool ok_;
};

// Appends the whole line with one write, so two stubs never mix their lines.
bool AppendLine(const wchar_t* logPath, const char* text, DWORD length) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE file = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      bool ok = WriteFile(file, text, length, &written, nullptr) && written == length;
      CloseHandle(file);
      return ok;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
    Sleep(10);
  }
  return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t logPath[1024];
  DWORD logLength = GetEnvironmentVariableW(L"E2E_LOG", logPath, 1024);
  if (logLength == 0 || logLength >= 1024) return 2;

  // E2E_STUB_DELAY_MS: a slow program, whose line comes well after it was
  // created; the checks must wait for lines, not race them.
  wchar_t delay[16];
  DWORD delayLength = GetEnvironmentVariableW(L"E2E_STUB_DELAY_MS", delay, 16);
  if (delayLength > 0 && delayLength < 16) Sleep(static_cast<DWORD>(wcstoul(delay, nullptr, 10)));

  wchar_t module[1024];
  DWORD moduleLength = GetModuleFileNameW(nullptr, module, 1024);
  if (moduleLength == 0 || moduleLength >= 1024) return 3;

  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 4;
  uint64_t creation = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;

  const wchar_t* commandLine = GetCommandLineW();
  int argCount = 0;
  wchar_t** args = CommandLineToArgvW(commandLine, &argCount);
  if (args == nullptr) return 5;

  Line out;
  out.Add("started\t");
  out.AddDecimal(creation);
  out.AddField(module);
  out.AddField(commandLine);
  out.AddList("argv", argCount, args);
  out.AddList("crt", __argc, __wargv);
  out.AddByte('\n');
  LocalFree(args);
  if (!out.ok()) return 6;
  return AppendLine(logPath, out.bytes(), static_cast<DWORD>(out.length())) ? 0 : 7;
}
