// Runs a program on the headless backend from a test: a fresh load each time.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/program_variables.h"
#include "runtime/core.h"
#include "runtime/headless/headless_platform.h"
#include "runtime/program.h"

// The body a test program runs as its start routine.
inline std::function<void()>& TestProgramBody() {
  static std::function<void()> body;
  return body;
}

inline Program TestProgram(const Program& base, std::function<void()> body) {
  TestProgramBody() = std::move(body);
  Program program = base;
  program.start = [] { TestProgramBody()(); };
  return program;
}

// The launcher as loaded afresh: LaunchPath holds nothing before the start.
inline int RunLauncher(HeadlessPlatform& platform) {
  LaunchPath = nullptr;
  return RunProgram(platform, HostedProgram());
}
