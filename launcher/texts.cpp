// Joining texts and the assignment rule of the program-wide text.
#include "launcher/texts.h"

#include <cstdint>
#include <cstring>

#include "launcher/program_variables.h"
#include "runtime/core.h"

const char* PassedOn(const char* text) { return text != nullptr ? text : ""; }

char* JoinTexts(const char* first, const char* second) {
  const size_t firstLength = std::strlen(PassedOn(first));
  const size_t secondLength = std::strlen(PassedOn(second));
  char* joined = static_cast<char*>(AllocateBlock(static_cast<uint32_t>(firstLength + secondLength + 1)));
  if (joined == nullptr) return nullptr;
  std::memcpy(joined, PassedOn(first), firstLength);
  std::memcpy(joined + firstLength, PassedOn(second), secondLength);
  joined[firstLength + secondLength] = '\0';
  return joined;
}

void AssignLaunchPath(char* text) {
  // The new text is complete before the old one goes, so LaunchPath never
  // holds a freed block.
  if (LaunchPath != nullptr) FreeBlock(LaunchPath);
  LaunchPath = text;
}
