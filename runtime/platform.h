// The one interface a backend of the support layer implements. The shared core
// (core.cpp) checks every call and then asks the backend chosen at program
// entry; the win32 and headless backends are peers behind it.
#pragma once

#include <cstdint>

#include "command_args.h"
#include "window_definition.h"

class Platform {
 public:
  virtual ~Platform() = default;

  // Called before each library command runs, with the arguments as given.
  virtual void NoteCommand(uint32_t /*number*/, uint32_t /*argCount*/, const CommandArg* /*args*/) {}
  // Called as each of the layer's services begins, by name.
  virtual void NoteService(const char* /*name*/) {}

  virtual void* AllocateBytes(uint32_t size) = 0;
  virtual void FreeBytes(void* block) = 0;

  // Writes the run directory (code page 936, no NUL) into buffer when it fits
  // and returns its length either way, so the caller can ask again;
  // kNoRunDirectory when there is none to give.
  static constexpr uint32_t kNoRunDirectory = 0xffffffffu;
  virtual uint32_t RunDirectory(char* buffer, uint32_t capacity) = 0;
  // Starts exactly the program file that path names; never waits for it.
  virtual bool StartProgram(const char* path) = 0;
  // Modal: returns once the user has closed the box.
  virtual int32_t ShowMessageBox(const char* text, int32_t style, const char* title) = 0;

  // Builds and shows the window; clicks come back through DeliverUnitEvent.
  virtual bool BuildWindow(const WindowDefinition& definition) = 0;
  virtual bool DestroyWindow(uint32_t windowId, uint32_t unitId) = 0;
  // Returns once no window of the program is left.
  virtual void RunMessageLoop() = 0;

  // Ends the process where the backend can; the headless one records and returns.
  virtual void EndProcess(int32_t exitCode) = 0;
  virtual void ReportError(const char* message) = 0;
};
