// The transparent label: a child window that draws its caption in its font
// over whatever its parent painted beneath it, with no background of its own.
#pragma once

#include <windows.h>

constexpr wchar_t kTransparentLabelClass[] = L"TransparentLabel";

bool RegisterTransparentLabel(HINSTANCE instance);
