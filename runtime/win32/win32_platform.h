// The win32 backend: real windows, boxes and processes, all through W functions.
#pragma once

#include <windows.h>

#include "runtime/platform.h"

class Win32Platform : public Platform {
 public:
  explicit Win32Platform(HINSTANCE instance) : instance_(instance) {}

  void* AllocateBytes(uint32_t size) override;
  void FreeBytes(void* block) override;
  uint32_t RunDirectory(char* buffer, uint32_t capacity) override;
  bool StartProgram(const char* path) override;
  int32_t ShowMessageBox(const char* text, int32_t style, const char* title) override;
  bool BuildWindow(const WindowDefinition& definition) override;
  bool DestroyWindow(uint32_t windowId, uint32_t unitId) override;
  void RunMessageLoop() override;
  void EndProcess(int32_t exitCode) override;
  void ReportError(const char* message) override;

 private:
  // Links a created child window to the unitId of the definition unit it was built from.
  struct Control {
    HWND handle;
    uint32_t unitId;
  };

  // Windows calls a window procedure through a plain function pointer, so it has to be static;
  // Handle is the member version with the same parameters.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool AddControl(const UnitDefinition& unit, int controlId);
  void ReleaseWindowResources();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  uint32_t windowId_ = 0;
  uint32_t windowUnitId_ = 0;
  uint32_t openBoxes_ = 0;
  // Sized by kMaxUnits, the same limit WindowDefinition puts on its units, so each unit of a
  // definition has a slot here.
  Control controls_[kMaxUnits] = {};
  uint32_t controlCount_ = 0;
  // Has the same kMaxUnits bound as controls_, with its own fill count in fontCount_.
  HFONT fonts_[kMaxUnits] = {};
  uint32_t fontCount_ = 0;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};
