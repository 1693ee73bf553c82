// What a program hands to the layer at its entry point.
#pragma once

#include <cstdint>

#include "byte_view.h"

using Routine = void (*)();

// A handler reference in a window definition is the byte offset of the
// routine's entry in the program's routine table; entries count four bytes in
// every build so that one stored record serves the 32-bit and 64-bit builds.
constexpr uint32_t kRoutineEntrySize = 4;

struct Program {
  Routine start;
  const Routine* routines;
  uint32_t routineCount;
  ByteView windowRecord;  // the stored window definition record(s)
  const char* const* libraries;
  uint32_t libraryCount;
};

// Defined once by the program being hosted; the entry point asks for it.
const Program& HostedProgram();
