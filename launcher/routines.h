// The launcher's own routines, and their places in its routine table: the
// window definition names its click handlers by those places.
#pragma once

#include <cstdint>

#include "runtime/program.h"

void ProgramStart();
void InitProgramVariables();
void ReleaseProgramVariables();
void OnNormalDifficultyClick();
void OnHardDifficultyClick();

enum RoutineIndex : uint32_t {
  kProgramStartIndex,
  kInitProgramVariablesIndex,
  kReleaseProgramVariablesIndex,
  kOnNormalDifficultyClickIndex,
  kOnHardDifficultyClickIndex,
  kRoutineCount,
};

constexpr uint32_t RoutineReference(RoutineIndex index) { return index * kRoutineEntrySize; }

extern const Routine kRoutineTable[kRoutineCount];
