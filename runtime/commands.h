// Numbers of the library commands that programs call through CallLibraryCommand.
#pragma once

#include <cstdint>

constexpr uint32_t kGetRunDirectory = 65;
constexpr uint32_t kStartProgram = 176;
constexpr uint32_t kShowMessageBox = 192;
constexpr uint32_t kDestroyWindowObject = 216;

// The one notification under which a program hands over its exit routine.
constexpr uint32_t kExitRoutineNotification = 3;
