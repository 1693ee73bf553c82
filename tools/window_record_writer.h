// Lays out a WindowDefinition as the stored window definition record that
// ReadWindowRecord reads back; runs at build time only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/window_definition.h"

// Empty when the definition cannot be stored as a record: no unit or more than
// kMaxUnits, a first unit that is not the window or a window unit after it, an
// unknown unit type, a property word count other than its type's, more than
// kMaxBindings bindings, a name or comment holding a NUL, or a record that
// would pass 4 GiB.
std::vector<uint8_t> WriteWindowRecord(const WindowDefinition& definition);
