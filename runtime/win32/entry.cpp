// The executable's entry point: hands the hosted program to the layer on the
// win32 backend and ends the process with the code the layer gives back.
#include <windows.h>

#include "runtime/core.h"
#include "runtime/program.h"
#include "runtime/win32/win32_platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  Win32Platform platform(instance);
  return RunProgram(platform, HostedProgram());
}
