// Reads a stored window definition record into a WindowDefinition without
// copying: texts and the icon stay views into the record's bytes.
#pragma once

#include <cstdint>

#include "byte_view.h"
#include "window_definition.h"

struct RecordResult {
  bool ok;
  const char* what;  // static text naming the field that is wrong; null when ok
  uint32_t offset;   // byte offset in the record where the fault was found
};

RecordResult ReadWindowRecord(ByteView record, WindowDefinition* out);
