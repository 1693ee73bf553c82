// The support layer's services, as the hosted program and the backends see them.
#pragma once

#include <cstdint>

#include "command_args.h"
#include "program.h"

class Platform;

// Pointer-wide so that a returned text's address survives the 64-bit build;
// on the shipping 32-bit build this is the 32-bit result.
using CommandResult = uintptr_t;

CommandResult CallLibraryCommand(uint32_t command, uint32_t argCount, const CommandArg* args);
void* AllocateBlock(uint32_t size);
void FreeBlock(void* block);
void RegisterExitRoutine(uint32_t notification, Routine routine);
void LoadStartupWindow(uint32_t windowId);
void RunMessageLoop();
void ExitProgram(int32_t exitCode);

// The loader: hosts the program on the backend, calls its start routine and
// gives the process exit code, 0 once the start routine has returned.
int RunProgram(Platform& platform, const Program& program);

// For backends: a unit's event, routed to the routine its definition binds.
void DeliverUnitEvent(uint32_t unitId, int32_t eventIndex);

// For tests: blocks handed out and not yet taken back.
uint32_t LiveBlockCount();
