// The typed argument's layout: three 32-bit words whatever the pointer width.
#include "runtime/command_args.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

TEST(CommandArgLayout, IsThreeWordsWithTypeFirst) {
  EXPECT_EQ(sizeof(CommandArg), 12u);
  EXPECT_EQ(offsetof(CommandArg, type), 0u);
  EXPECT_EQ(offsetof(CommandArg, value), 4u);
}

TEST(CommandArgLayout, TextAddressFillsTheWordsItNeeds) {
  // An address above 4 GiB must survive on a 64-bit build: both words carry it.
  const uintptr_t address = sizeof(void*) == 8 ? static_cast<uintptr_t>(0x1122334455667788ull) : 0x55667788u;
  // The pointer is never dereferenced; the test only compares its bits, so any address value will
  // do.
  const char* text = reinterpret_cast<const char*>(address);
  const CommandArg arg = TextArg(text);
  EXPECT_EQ(arg.type, kArgText);
  // The low half goes in the first word and the high half in the second: 0x55667788 then
  // 0x11223344 on a 64-bit build, and zero in the second word on a 32-bit build.
  EXPECT_EQ(arg.value[0], 0x55667788u);
  EXPECT_EQ(arg.value[1], sizeof(void*) == 8 ? 0x11223344u : 0u);
  EXPECT_EQ(ArgText(arg), text);
}

TEST(CommandArgLayout, EachKindCarriesItsTypeCodeAndWords) {
  struct Case {
    CommandArg arg;
    uint32_t type;
    uint32_t first;
    uint32_t second;
  };
  // Signed values are stored as their 32-bit pattern, so -1 becomes 0xffffffff. A logical is 0 or
  // 1. A window object puts its two arguments in the two words in order. A left-out argument is
  // zero in every word, including the type.
  const Case cases[] = {
      {IntegerArg(-1), 0x80000301u, 0xffffffffu, 0},
      {LogicalArg(false), 0x80000002u, 0, 0},
      {LogicalArg(true), 0x80000002u, 1, 0},
      {WindowObjectArg(0x52010001, 0x06010000), 0x00010001u, 0x52010001u, 0x06010000u},
      {LeftOutArg(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.arg.type, c.type);
    EXPECT_EQ(c.arg.value[0], c.first);
    EXPECT_EQ(c.arg.value[1], c.second);
  }
}
