// The shared core of the support layer: checks every call a program makes,
// owns the text blocks, the exit routine and the loaded window definition,
// and hands the checked work to the backend chosen at program entry.
#include "runtime/core.h"

#include <cstring>

#include "runtime/commands.h"
#include "runtime/message.h"
#include "runtime/platform.h"
#include "runtime/window_record.h"

namespace {

// RunProgram resets this whole struct. liveBlocks counts successful AllocateBlock calls minus
// accepted FreeBlock calls. window is a copy of the loaded definition, and its icon view still
// points into the program's record.
struct Runtime {
  Platform* platform = nullptr;
  const Program* program = nullptr;
  Routine exitRoutine = nullptr;
  bool exitRoutineRan = false;
  uint32_t liveBlocks = 0;
  bool windowLoaded = false;
  WindowDefinition window{};
  bool ended = false;
  int32_t exitCode = 0;
};

// The layer's own state; the program never sees it.
Runtime runtime;

// Before RunProgram sets a platform, reports go nowhere.
void Report(const Message& message) {
  if (runtime.platform != nullptr) runtime.platform->ReportError(message.Text());
}

// Each position allows exactly one type, plus left-out.
struct CommandShape {
  uint32_t number;
  const char* name;
  uint32_t argCount;
  uint32_t types[4];  // each position takes this type or a left-out argument
};

// Type slots past argCount stay 0 and are never read, because ArgumentsFit rejects any other
// count.
constexpr CommandShape kCommands[] = {
    {kGetRunDirectory, "GetRunDirectory", 0, {}},
    {kStartProgram, "StartProgram", 3, {kArgText, kArgLogical, kArgInteger}},
    {kShowMessageBox, "ShowMessageBox", 4, {kArgText, kArgInteger, kArgText, kArgInteger}},
    {kDestroyWindowObject, "DestroyWindowObject", 2, {kArgWindowObject, kArgInteger}},
};

const CommandShape* FindCommand(uint32_t number) {
  for (const CommandShape& shape : kCommands) {
    if (shape.number == number) return &shape;
  }
  return nullptr;
}

// The argument count must match exactly. Left-out fits any position, and a text argument holding a
// null address is rejected. For example, ShowMessageBox given three arguments is reported as
// "takes 4 arguments, given 3".
bool ArgumentsFit(const CommandShape& shape, uint32_t argCount, const CommandArg* args) {
  if (argCount != shape.argCount || (argCount > 0 && args == nullptr)) {
    Message message;
    message.Add("command ").Add(shape.name).Add(" (").Decimal(shape.number).Add(") takes ")
        .Decimal(shape.argCount).Add(" arguments, given ").Decimal(argCount);
    Report(message);
    return false;
  }
  for (uint32_t i = 0; i < argCount; ++i) {
    const CommandArg& arg = args[i];
    const bool fits = arg.type == kArgLeftOut || arg.type == shape.types[i];
    if (!fits || (arg.type == kArgText && ArgText(arg) == nullptr)) {
      Message message;
      message.Add("command ").Add(shape.name).Add(" (").Decimal(shape.number).Add("): argument ")
          .Decimal(i + 1).Add(fits ? " is a null text" : " has type code ").Hex(arg.type);
      Report(message);
      return false;
    }
  }
  return true;
}

// A left-out text argument stands for the empty text.
const char* TextOrEmpty(const CommandArg& arg) { return arg.type == kArgText ? ArgText(arg) : ""; }
// Only the first value word is read, which is the whole of an integer or logical argument.
uint32_t WordOrZero(const CommandArg& arg) { return arg.type == kArgLeftOut ? 0 : arg.value[0]; }

// The first call passes no buffer and only asks for the length. The block then gets length plus
// one byte for the NUL. If the second call reports more than fits, the block is freed and the loop
// tries again with the new length. For example, a 6-byte folder gets a 7-byte block, written is 6,
// and block[6] receives the NUL. The caller owns the block, and 0 means no folder or no memory.
CommandResult RunDirectoryText() {
  Platform& platform = *runtime.platform;
  uint32_t length = platform.RunDirectory(nullptr, 0);
  for (;;) {
    if (length == Platform::kNoRunDirectory) return 0;
    // One byte more than the text, for its NUL; the folder may change between calls.
    char* block = static_cast<char*>(AllocateBlock(length + 1));
    if (block == nullptr) return 0;
    const uint32_t written = platform.RunDirectory(block, length);
    if (written <= length) {
      block[written] = '\0';
      return reinterpret_cast<CommandResult>(block);
    }
    FreeBlock(block);
    length = written;
  }
}

// This returns null before any window has loaded, and after building one has failed.
const UnitDefinition* FindUnit(uint32_t unitId) {
  if (!runtime.windowLoaded) return nullptr;
  for (uint32_t i = 0; i < runtime.window.unitCount; ++i) {
    if (runtime.window.units[i].unitId == unitId) return &runtime.window.units[i];
  }
  return nullptr;
}

}  // namespace

// Each call reaches the backend's NoteCommand before any check, so rejected calls are recorded
// too. Every rejection returns 0.
CommandResult CallLibraryCommand(uint32_t command, uint32_t argCount, const CommandArg* args) {
  if (runtime.platform == nullptr) return 0;
  runtime.platform->NoteCommand(command, argCount, args);
  const CommandShape* shape = FindCommand(command);
  if (shape == nullptr) {
    Message message;
    message.Add("unknown library command ").Decimal(command);
    Report(message);
    return 0;
  }
  if (!ArgumentsFit(*shape, argCount, args)) return 0;

  Platform& platform = *runtime.platform;
  switch (command) {
    case kGetRunDirectory:
      return RunDirectoryText();
    case kStartProgram:
      return platform.StartProgram(TextOrEmpty(args[0])) ? 1 : 0;
    case kShowMessageBox:
      return static_cast<uint32_t>(platform.ShowMessageBox(
          TextOrEmpty(args[0]), static_cast<int32_t>(WordOrZero(args[1])), TextOrEmpty(args[2])));
    case kDestroyWindowObject:
      // A left-out window object names nothing to destroy.
      if (args[0].type == kArgLeftOut) return 0;
      return platform.DestroyWindow(args[0].value[0], args[0].value[1]) ? 1 : 0;
  }
  return 0;
}

// A zero size is raised to one byte, so every success is a real block counted in liveBlocks.
void* AllocateBlock(uint32_t size) {
  if (runtime.platform == nullptr) return nullptr;
  // Callers fill the block without testing it, so running out ends the program
  // with a report instead of handing back null.
  void* block = runtime.platform->AllocateBytes(size == 0 ? 1 : size);
  if (block == nullptr) {
    Message message;
    message.Add("out of memory allocating a block of ").Decimal(size).Add(" bytes");
    Report(message);
    // If the backend's EndProcess returns, as the headless one does, the caller receives null.
    runtime.platform->EndProcess(-1);
    return nullptr;
  }
  ++runtime.liveBlocks;
  return block;
}

// Only the live count is checked here; whether the address really is a live block is left to the
// backend's FreeBytes.
void FreeBlock(void* block) {
  if (runtime.platform == nullptr) return;
  if (block == nullptr) {
    Report(Message().Add("FreeBlock given no block"));
    return;
  }
  if (runtime.liveBlocks == 0) {
    Report(Message().Add("FreeBlock given a block while none is live"));
    return;
  }
  --runtime.liveBlocks;
  runtime.platform->FreeBytes(block);
}

uint32_t LiveBlockCount() { return runtime.liveBlocks; }

// Only notification 3 with a non-null routine is accepted, and a later registration replaces an
// earlier one.
void RegisterExitRoutine(uint32_t notification, Routine routine) {
  if (notification != kExitRoutineNotification || routine == nullptr) {
    Message message;
    message.Add("RegisterExitRoutine: unexpected notification ").Decimal(notification);
    Report(message);
    return;
  }
  runtime.platform->NoteService("RegisterExitRoutine");
  runtime.exitRoutine = routine;
}

void LoadStartupWindow(uint32_t windowId) {
  if (runtime.platform == nullptr || runtime.program == nullptr) return;
  runtime.platform->NoteService("LoadStartupWindow");
  WindowDefinition definition;
  // The record is read from the program's linked bytes, and the definition it yields must carry
  // the requested window identifier.
  const RecordResult read = ReadWindowRecord(runtime.program->windowRecord, &definition);
  if (!read.ok) {
    Message message;
    message.Add("window definition record: ").Add(read.what).Add(" at offset ").Decimal(read.offset);
    Report(message);
    return;
  }
  if (definition.windowId != windowId) {
    Message message;
    message.Add("no window definition for window ").Hex(windowId);
    Report(message);
    return;
  }
  runtime.window = definition;
  // The window is marked loaded before the build and cleared if the build fails, so after a failed
  // build FindUnit routes no events to it.
  runtime.windowLoaded = true;
  if (!runtime.platform->BuildWindow(runtime.window)) {
    runtime.windowLoaded = false;
    Report(Message().Add("the window could not be built"));
  }
}

void RunMessageLoop() {
  if (runtime.platform == nullptr) return;
  runtime.platform->NoteService("RunMessageLoop");
  runtime.platform->RunMessageLoop();
}

// handlerRef is a byte offset into the routine table. In the launcher, a reference of 3 ×
// kRoutineEntrySize selects slot 3, which is OnNormalDifficultyClick. Only the first binding for
// the event runs, and an unknown unit or an unbound event does nothing.
void DeliverUnitEvent(uint32_t unitId, int32_t eventIndex) {
  const UnitDefinition* unit = FindUnit(unitId);
  if (unit == nullptr || runtime.program == nullptr) return;
  for (uint32_t i = 0; i < unit->bindingCount; ++i) {
    const EventBinding& binding = unit->bindings[i];
    if (binding.eventIndex != eventIndex) continue;
    const uint32_t slot = binding.handlerRef / kRoutineEntrySize;
    if (binding.handlerRef % kRoutineEntrySize != 0 || slot >= runtime.program->routineCount) {
      Message message;
      message.Add("unit ").Hex(unitId).Add(" binds event ").Decimal(static_cast<uint32_t>(eventIndex))
          .Add(" to no routine (reference ").Hex(binding.handlerRef).Add(")");
      Report(message);
      return;
    }
    runtime.program->routines[slot]();
    return;
  }
}

// ended and exitCode are set before EndProcess, so if a backend's EndProcess returns, RunProgram
// finds them already set.
void ExitProgram(int32_t exitCode) {
  if (runtime.platform == nullptr) return;
  runtime.platform->NoteService("ExitProgram");
  // The exit routine runs once, however often the program asks to end.
  if (runtime.exitRoutine != nullptr && !runtime.exitRoutineRan) {
    runtime.exitRoutineRan = true;
    runtime.platform->NoteService("exit routine");
    runtime.exitRoutine();
  }
  runtime.ended = true;
  runtime.exitCode = exitCode;
  runtime.platform->EndProcess(exitCode);
}

int RunProgram(Platform& platform, const Program& program) {
  // State is fresh for every run, so a second RunProgram in one process starts with no blocks, no
  // window and no exit routine.
  runtime = Runtime{};
  runtime.platform = &platform;
  runtime.program = &program;
  program.start();
  if (runtime.ended) return runtime.exitCode;
  // The loader's rule: once the start routine returns, the process ends with 0,
  // and the exit routine still runs as part of that end.
  ExitProgram(0);
  return 0;
}
