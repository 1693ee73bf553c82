// The program's one program-wide variable.
#pragma once

// Full path of the program a normal launch started last; owns its block, or
// holds nothing (null) before the first launch.
extern char* LaunchPath;
