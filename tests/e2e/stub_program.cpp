// Stands in for the game, its companion and the decoy in end-to-end tests: it
// appends "started <creation time> <own module path>" to the log that
// E2E_LOG names, then exits at once.
// The creation time (FILETIME, 100 ns since 1601) is the moment the process
// was made, not when the line is written: process start under wine takes a few
// hundred milliseconds, so only that time orders it against the driver's clock.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>

namespace {

// Appends the whole line with one write, so two stubs never mix their lines.
bool AppendLine(const wchar_t* logPath, const char* line, DWORD length) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE file = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      bool ok = WriteFile(file, line, length, &written, nullptr) && written == length;
      CloseHandle(file);
      return ok;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
    Sleep(10);
  }
  return false;
}

int AppendDecimal(char* out, uint64_t value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t logPath[1024];
  DWORD logLength = GetEnvironmentVariableW(L"E2E_LOG", logPath, 1024);
  if (logLength == 0 || logLength >= 1024) return 2;

  wchar_t module[1024];
  DWORD moduleLength = GetModuleFileNameW(nullptr, module, 1024);
  if (moduleLength == 0 || moduleLength >= 1024) return 3;

  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 4;
  uint64_t creation = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;

  char line[4096];
  int at = 0;
  const char kPrefix[] = "started ";
  for (const char* p = kPrefix; *p != 0; ++p) line[at++] = *p;
  at += AppendDecimal(line + at, creation);
  line[at++] = ' ';
  int pathBytes = WideCharToMultiByte(CP_UTF8, 0, module, static_cast<int>(moduleLength), line + at,
                                      static_cast<int>(sizeof line) - at - 1, nullptr, nullptr);
  if (pathBytes <= 0) return 5;
  at += pathBytes;
  line[at++] = '\n';
  return AppendLine(logPath, line, static_cast<DWORD>(at)) ? 0 : 6;
}
