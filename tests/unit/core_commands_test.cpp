// The layer refuses calls that don't fit a command, and says which command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/commands.h"
#include "tests/unit/hosted_run.h"

namespace {

// A call the layer must refuse. reportNames is a substring that the one logged error must contain.
// The command's name is checked in most cases, but the literal number when the number is unknown.
struct BadCall {
  const char* label;
  uint32_t command;
  std::vector<CommandArg> args;
  const char* reportNames;  // what the report must mention
};

// Every case must return 0 and log exactly one error. It must also start no program, show no box
// and leave no block allocated, so a refused call has no side effect.
TEST(CoreCommands, BadCallIsReportedAndRunsNothing) {
  static const char kText[] = "x";
  const std::vector<BadCall> cases = {
      {"unknown number", 999, {}, "999"},
      {"too few arguments", kStartProgram, {TextArg(kText), LogicalArg(false)}, "StartProgram"},
      {"too many arguments", kGetRunDirectory, {LeftOutArg()}, "GetRunDirectory"},
      {"integer where a text goes", kShowMessageBox,
       {IntegerArg(1), IntegerArg(0), TextArg(kText), LeftOutArg()}, "ShowMessageBox"},
      {"null text", kShowMessageBox,
       {TextArg(nullptr), IntegerArg(0), TextArg(kText), LeftOutArg()}, "null text"},
      {"text where a window object goes", kDestroyWindowObject, {TextArg(kText), LeftOutArg()},
       "DestroyWindowObject"},
  };
  for (const BadCall& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh platform, so errors and block counts from one case can't leak into
    // the next.
    HeadlessPlatform platform("C:\\Game", {});
    // Seeding with a nonzero value means the later check for 0 proves the call returned 0, not
    // that result was left untouched.
    CommandResult result = 12345;
    const Program program = TestProgram(HostedProgram(), [&] {
      result = CallLibraryCommand(c.command, static_cast<uint32_t>(c.args.size()), c.args.data());
    });
    EXPECT_EQ(RunProgram(platform, program), 0);
    EXPECT_EQ(result, 0u);
    ASSERT_EQ(platform.errors().size(), 1u);
    EXPECT_NE(platform.errors()[0].find(c.reportNames), std::string::npos) << platform.errors()[0];
    EXPECT_TRUE(platform.started().empty());
    EXPECT_TRUE(platform.boxes().empty());
    EXPECT_EQ(platform.liveBlocks(), 0u);
  }
}

// A left-out argument in a text slot is read as the empty text, so no error is logged. The queued
// CloseMessageBox action lets the box that is shown finish.
TEST(CoreCommands, LeftOutTextGoesAsTheEmptyText) {
  HeadlessPlatform platform("C:\\Game", {UserAction::CloseMessageBox()});
  const Program program = TestProgram(HostedProgram(), [] {
    const CommandArg args[] = {LeftOutArg(), LeftOutArg(), LeftOutArg(), LeftOutArg()};
    CallLibraryCommand(kShowMessageBox, 4, args);
  });
  RunProgram(platform, program);
  ASSERT_EQ(platform.boxes().size(), 1u);
  EXPECT_EQ(platform.boxes()[0].text, "");
  EXPECT_EQ(platform.boxes()[0].title, "");
  EXPECT_TRUE(platform.errors().empty());
}

TEST(CoreBlocks, FreeOfNullIsRefusedAndCountsStayRight) {
  HeadlessPlatform platform("C:\\Game", {});
  uint32_t liveInside = 0;
  const Program program = TestProgram(HostedProgram(), [&] {
    void* block = AllocateBlock(4);
    FreeBlock(nullptr);
    // The count is read while the block is still held. A value of 1 shows that the refused null
    // free did not lower it.
    liveInside = LiveBlockCount();
    FreeBlock(block);
  });
  RunProgram(platform, program);
  EXPECT_EQ(liveInside, 1u);
  EXPECT_EQ(LiveBlockCount(), 0u);
  ASSERT_EQ(platform.errors().size(), 1u);
  EXPECT_NE(platform.errors()[0].find("FreeBlock"), std::string::npos);
}

// The directory comes back as a new copy with its non-ASCII bytes unchanged. The caller owns it
// and must pass it to FreeBlock, which the zero liveBlocks count confirms.
TEST(CoreBlocks, RunDirectoryComesBackAsANewBlockTheCallerFrees) {
  HeadlessPlatform platform("D:\\Some Folder\\\xd3\xce\xcf\xb7", {});  // 游戏
  std::string seen;
  const Program program = TestProgram(HostedProgram(), [&] {
    char* text = reinterpret_cast<char*>(CallLibraryCommand(kGetRunDirectory, 0, nullptr));
    seen = text;
    FreeBlock(text);
  });
  RunProgram(platform, program);
  EXPECT_EQ(seen, "D:\\Some Folder\\\xd3\xce\xcf\xb7");
  EXPECT_EQ(platform.liveBlocks(), 0u);
  EXPECT_TRUE(platform.errors().empty());
}

TEST(CoreExit, ExitRoutineRunsOnceEvenWhenTheProgramEndsTwice) {
  HeadlessPlatform platform("C:\\Game", {});
  // This is static because the routine given to RegisterExitRoutine is a lambda with no captures.
  // It is reset to 0 before each run.
  static int runs;
  runs = 0;
  const Program program = TestProgram(HostedProgram(), [] {
    RegisterExitRoutine(kExitRoutineNotification, [] { ++runs; });
    ExitProgram(0);
    ExitProgram(0);
  });
  EXPECT_EQ(RunProgram(platform, program), 0);
  EXPECT_EQ(runs, 1);
}

TEST(CoreEvents, ReferenceOutsideTheRoutineTableIsReportedNotCalled) {
  // A window definition whose click names a slot past the table's end.
  HeadlessPlatform platform("C:\\Game", {});
  Program program = HostedProgram();
  // With only two slots, the routine the click refers to lies outside the table. Delivering the
  // event must log a "no routine" error instead of calling anything, so no box appears.
  program.routineCount = 2;  // the click handlers lie beyond this table
  const Program test = TestProgram(program, [] {
    LoadStartupWindow(0x52010001);
    DeliverUnitEvent(0x16010004, 0);
  });
  RunProgram(platform, test);
  EXPECT_TRUE(platform.boxes().empty());
  ASSERT_FALSE(platform.errors().empty());
  EXPECT_NE(platform.errors().back().find("no routine"), std::string::npos);
}

}  // namespace
