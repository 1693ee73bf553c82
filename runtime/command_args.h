// Typed arguments of library commands: a 32-bit type code and a value of two
// 32-bit words, laid out the same way in the 32-bit and the 64-bit build.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t kArgText = 0x80000004;
constexpr uint32_t kArgInteger = 0x80000301;
constexpr uint32_t kArgLogical = 0x80000002;
constexpr uint32_t kArgWindowObject = 0x00010001;  // the window's unit type
constexpr uint32_t kArgLeftOut = 0;

struct CommandArg {
  uint32_t type;
  // A text's address fills the first word on a 32-bit build and both words
  // on a 64-bit one; a window object is (window identifier, unit identifier).
  uint32_t value[2];
};

static_assert(sizeof(CommandArg) == 12, "a command argument is three 32-bit words");
static_assert(sizeof(const char*) <= sizeof(CommandArg::value),
              "a text address must fit the argument's two value words");

inline CommandArg TextArg(const char* text) {
  CommandArg arg{kArgText, {0, 0}};
  std::memcpy(arg.value, &text, sizeof text);
  return arg;
}
inline CommandArg IntegerArg(int32_t value) {
  return CommandArg{kArgInteger, {static_cast<uint32_t>(value), 0}};
}
inline CommandArg LogicalArg(bool value) { return CommandArg{kArgLogical, {value ? 1u : 0u, 0}}; }
inline CommandArg WindowObjectArg(uint32_t windowId, uint32_t unitId) {
  return CommandArg{kArgWindowObject, {windowId, unitId}};
}
inline CommandArg LeftOutArg() { return CommandArg{kArgLeftOut, {0, 0}}; }

inline const char* ArgText(const CommandArg& arg) {
  const char* text = nullptr;
  std::memcpy(&text, arg.value, sizeof text);
  return text;
}
