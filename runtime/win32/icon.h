// An icon handle made from the bytes of a whole ICO file.
#pragma once

#include <windows.h>

#include "runtime/byte_view.h"

// The image of the file that suits size × size best, scaled to that size;
// null when the file holds no usable image.
HICON IconFromFile(ByteView file, int size);
