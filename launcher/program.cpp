// The launcher's spine: start, the exit routine, and what it hands the layer.
#include <cstdint>

#include "launcher/program_variables.h"
#include "launcher/routines.h"
#include "launcher/startup_window.h"
#include "runtime/commands.h"
#include "runtime/core.h"

// These mark the bounds of the stored window record, and the record's size is their difference.
extern "C" const uint8_t kStartupWindowRecord[];
extern "C" const uint8_t kStartupWindowRecordEnd[];

char* LaunchPath = nullptr;

// Entries must stay in RoutineIndex order. A window definition names a handler by index times
// kRoutineEntrySize, and DeliverUnitEvent divides by that size to get back a slot here.
const Routine kRoutineTable[kRoutineCount] = {
    ProgramStart, InitProgramVariables, ReleaseProgramVariables,
    OnNormalDifficultyClick, OnHardDifficultyClick,
};

void InitProgramVariables() {
  // LaunchPath holds nothing from the moment the program is loaded.
}

void ReleaseProgramVariables() {
  if (LaunchPath != nullptr) FreeBlock(LaunchPath);
}

void ProgramStart() {
  InitProgramVariables();
  // ExitProgram runs this routine once, so the last LaunchPath block is freed on any exit that
  // goes through it.
  RegisterExitRoutine(kExitRoutineNotification, ReleaseProgramVariables);
  LoadStartupWindow(kStartupWindowId);
  RunMessageLoop();
  // This marks the run as ended, so RunProgram does not call ExitProgram a second time.
  ExitProgram(0);
}

const Program& HostedProgram() {
  static const char* const kLibraries[] = {"krnln", "iext"};
  // The library count of 2 matches kLibraries, and the record view borrows the linked bytes in
  // place.
  static const Program kProgram = {
      ProgramStart,
      kRoutineTable,
      kRoutineCount,
      ByteView{kStartupWindowRecord,
               static_cast<uint32_t>(kStartupWindowRecordEnd - kStartupWindowRecord)},
      kLibraries,
      2,
  };
  return kProgram;
}
