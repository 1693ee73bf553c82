// The launcher's runs as a person makes them, played on the headless backend:
// what is started, shown, allocated and freed, in what order, and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/startup_window.h"
#include "runtime/commands.h"
#include "tests/unit/hosted_run.h"

namespace {

const std::string kNotice =  // 游戏已启动，关闭此窗口后再新窗口内按下shift+L以启用修改
    "\xd3\xce\xcf\xb7\xd2\xd1\xc6\xf4\xb6\xaf\xa3\xac\xb9\xd8\xb1\xd5\xb4\xcb\xb4\xb0\xbf\xda\xba\xf3"
    "\xd4\xd9\xd0\xc2\xb4\xb0\xbf\xda\xc4\xda\xb0\xb4\xcf\xc2" "shift+L" "\xd2\xd4\xc6\xf4\xd3\xc3\xd0\xde\xb8\xc4";
const std::string kNotOpenYet = "\xd4\xdd\xce\xb4\xbf\xaa\xb7\xc5";  // 暂未开放
const std::string kTitle = "\xcc\xe1\xca\xbe";                      // 提示

using Actions = std::vector<UserAction>;

// Clicking the normal button and closing the box it opens is the whole script, with no CloseWindow
// action; the tests still expect exit code 0 and a "window destroyed" trace entry.
Actions NormalLaunch() { return {UserAction::Click(kNormalButtonUnitId), UserAction::CloseMessageBox()}; }

// A command as the tests spell it: its number and each argument's type and
// text or first word.
struct Expected {
  uint32_t number;
  // Text arguments keep their whole text. Any other argument is spelled as its first two value
  // words in decimal, joined by a comma, so an all-zero argument reads "0,0".
  std::vector<std::pair<uint32_t, std::string>> args;
};

// Turns each recorded command into an Expected, so a whole run can be compared against a
// hand-written list with vector ==.
std::vector<Expected> Spell(const std::vector<RecordedCommand>& commands) {
  std::vector<Expected> spelled;
  for (const RecordedCommand& command : commands) {
    Expected e{command.number, {}};
    for (const RecordedArg& arg : command.args) {
      // Example: a window-object argument holding 0x52010001 and 0x06010000 becomes
      // "1375797249,100728832". NormalSequence builds that same string with std::to_string.
      std::string value = arg.type == kArgText ? arg.text
                                               : std::to_string(arg.value[0]) + "," + std::to_string(arg.value[1]);
      e.args.emplace_back(arg.type, value);
    }
    spelled.push_back(e);
  }
  return spelled;
}

// Vector == uses this member-wise comparison. The tests wrap it in EXPECT_TRUE, so a mismatch
// reports only false, not which command differs.
bool operator==(const Expected& a, const Expected& b) { return a.number == b.number && a.args == b.args; }

// The run directory is fetched once before each start. The notice box sits between the two starts,
// and the window object is destroyed last.
std::vector<Expected> NormalSequence(const std::string& gamePath, const std::string& companionPath) {
  // Spelled the same way Spell spells a kArgWindowObject argument, so the two strings compare
  // equal.
  const std::string window = std::to_string(0x52010001u) + "," + std::to_string(0x06010000u);
  return {
      {kGetRunDirectory, {}},
      {kStartProgram, {{kArgText, gamePath}, {kArgLogical, "0,0"}, {kArgLeftOut, "0,0"}}},
      {kShowMessageBox, {{kArgText, kNotice}, {kArgInteger, "0,0"}, {kArgText, kTitle}, {kArgLeftOut, "0,0"}}},
      {kGetRunDirectory, {}},
      {kStartProgram, {{kArgText, companionPath}, {kArgLogical, "0,0"}, {kArgLeftOut, "0,0"}}},
      {kDestroyWindowObject, {{kArgWindowObject, window}, {kArgLeftOut, "0,0"}}},
  };
}

// An absent entry yields trace.size(). The tests rely on this both to require an entry (index <
// size) and to require its absence (index == size).
size_t IndexOf(const std::vector<std::string>& trace, const std::string& entry) {
  return static_cast<size_t>(std::find(trace.begin(), trace.end(), entry) - trace.begin());
}

class LauncherRun : public ::testing::Test {
 protected:
  // Runs after every test, including those that loop over several runs, so each run must hand back
  // every block it took.
  void TearDown() override {
    EXPECT_EQ(LiveBlockCount(), 0u) << "every block goes back by the end of the run";
  }
};

TEST_F(LauncherRun, ClosedWithoutAClickEndsWithZeroAndFreesNothing) {
  HeadlessPlatform platform("C:\\Game", {UserAction::CloseWindow()});
  EXPECT_EQ(RunLauncher(platform), 0);
  EXPECT_EQ(platform.exitCodes(), std::vector<int32_t>{0});
  EXPECT_TRUE(platform.commands().empty());
  EXPECT_TRUE(platform.blockEvents().empty());
  EXPECT_TRUE(platform.errors().empty());
  // RunLauncher cleared LaunchPath. With no click, nothing assigned it again.
  EXPECT_EQ(LaunchPath, nullptr);
}

// The exit routine is registered before the window loads and runs once, after ExitProgram and
// before "exit 0", whichever way the loop ends.
TEST_F(LauncherRun, ExitRoutineIsHandedOverBeforeTheWindowAndRunsOnceAtTheEnd) {
  HeadlessPlatform platform("C:\\Game", {UserAction::CloseWindow()});
  RunLauncher(platform);
  const std::vector<std::string> expected = {
      "RegisterExitRoutine", "LoadStartupWindow", "window shown", "RunMessageLoop",
      "window closed",       "loop returned",     "ExitProgram",  "exit routine",
      "exit 0"};
  EXPECT_EQ(platform.trace(), expected);
  EXPECT_EQ(platform.windowsBuilt(), 1u);
}

TEST_F(LauncherRun, NormalLaunchIssuesTheCommandsInOrderWithTheirArguments) {
  HeadlessPlatform platform("D:\\Apps", NormalLaunch());
  EXPECT_EQ(RunLauncher(platform), 0);
  // The game path joins the run directory and its literal with "/", while the companion's literal
  // begins with backslashes. Both are expected exactly as joined.
  const auto expected = NormalSequence("D:\\Apps/Brindlemoor.exe", "D:\\Apps\\drm\\common\\Open_normal.exe");
  EXPECT_TRUE(Spell(platform.commands()) == expected);
  EXPECT_EQ(platform.started(),
            (std::vector<std::string>{"D:\\Apps/Brindlemoor.exe", "D:\\Apps\\drm\\common\\Open_normal.exe"}));
  // False at the end because the normal sequence ends by destroying the window.
  EXPECT_FALSE(platform.windowShown());
  EXPECT_EQ(platform.exitCodes(), std::vector<int32_t>{0});
  EXPECT_TRUE(platform.errors().empty());
}

TEST_F(LauncherRun, GameStartsBeforeTheNoticeAndTheCompanionOnlyAfterItCloses) {
  HeadlessPlatform platform("D:\\Apps", NormalLaunch());
  RunLauncher(platform);
  const auto& trace = platform.trace();
  const size_t game = IndexOf(trace, "start D:\\Apps/Brindlemoor.exe");
  const size_t notice = IndexOf(trace, "box " + kNotice);
  const size_t closed = IndexOf(trace, "box closed");
  const size_t companion = IndexOf(trace, "start D:\\Apps\\drm\\common\\Open_normal.exe");
  const size_t destroyed = IndexOf(trace, "window destroyed");
  // A missing entry's index is trace.size(). Without this assert, "companion < destroyed" would
  // pass even if the window were never destroyed.
  ASSERT_LT(destroyed, trace.size());
  EXPECT_LT(game, notice);
  EXPECT_LT(notice, closed);
  EXPECT_LT(closed, companion);
  EXPECT_LT(companion, destroyed);
}

TEST_F(LauncherRun, LaunchPathOwnsEachTextUntilTheNextAssignmentOrTheExit) {
  HeadlessPlatform platform("D:\\Apps", NormalLaunch());
  struct Seen {
    std::string atNotice;
    size_t liveAtNotice;
  } seen{};
  // The box callback is a captureless lambda handed a null context, so it reaches seen and
  // platform only through these statics.
  static Seen* current;
  static HeadlessPlatform* watched;
  current = &seen;
  watched = &platform;
  platform.OnMessageBox([](void*) {
    // Samples LaunchPath while the notice is still open, which is between the game start and the
    // companion start.
    current->atNotice = LaunchPath != nullptr ? LaunchPath : "(none)";
    current->liveAtNotice = watched->liveBlocks();
  }, nullptr);
  RunLauncher(platform);

  EXPECT_EQ(seen.atNotice, "D:\\Apps/Brindlemoor.exe");
  EXPECT_EQ(seen.liveAtNotice, 1u) << "only the game path lives while the notice is open";

  // Blocks in the order handed out: run directory, game path, run directory, companion path.
  std::vector<std::string> order;
  for (const BlockEvent& e : platform.blockEvents()) {
    // "+id" is an allocation; "-id text" is a free, together with the text the block held.
    order.push_back((e.allocated ? "+" : "-") + std::to_string(e.id) + (e.allocated ? "" : " " + e.text));
  }
  // Run-directory blocks 1 and 3 are freed once each path is joined. Game path 2 is freed only
  // after LaunchPath takes companion path 4, and 4 lives until the exit routine.
  const std::vector<std::string> expected = {
      "+1", "+2", "-1 D:\\Apps", "+3", "+4", "-3 D:\\Apps", "-2 D:\\Apps/Brindlemoor.exe",
      "-4 D:\\Apps\\drm\\common\\Open_normal.exe"};
  EXPECT_EQ(order, expected);
  // The companion path is freed by the exit routine, after the loop has returned.
  EXPECT_LT(IndexOf(platform.trace(), "exit routine"), IndexOf(platform.trace(), "free #4"));
  // A joined text's block holds exactly its bytes and one NUL.
  EXPECT_EQ(platform.blockEvents()[1].size, sizeof("D:\\Apps/Brindlemoor.exe"));
}

struct PathCase {
  const char* label;
  const char* runDirectory;  // null: the run directory comes back holding nothing
  const char* gamePath;
  const char* companionPath;
};

TEST_F(LauncherRun, PathsAreTheRunDirectoryAndTheLiteralsJoinedAsTheyStand) {
  const PathCase cases[] = {
      {"no trailing separator", "D:\\Apps", "D:\\Apps/Brindlemoor.exe", "D:\\Apps\\drm\\common\\Open_normal.exe"},
      {"trailing separator kept", "D:\\Apps\\", "D:\\Apps\\/Brindlemoor.exe",
       "D:\\Apps\\\\drm\\common\\Open_normal.exe"},
      {"blank and Chinese kept", "C:\\My Games\\\xd3\xce\xcf\xb7", "C:\\My Games\\\xd3\xce\xcf\xb7/Brindlemoor.exe",
       "C:\\My Games\\\xd3\xce\xcf\xb7\\drm\\common\\Open_normal.exe"},
      {"run directory holds nothing", nullptr, "/Brindlemoor.exe", "\\drm\\common\\Open_normal.exe"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A null run directory still constructs the platform with "". GiveNoRunDirectory then makes
    // the run-directory command return nothing, so only the literals remain (e.g.
    // "/Brindlemoor.exe").
    HeadlessPlatform platform(c.runDirectory != nullptr ? c.runDirectory : "", NormalLaunch());
    if (c.runDirectory == nullptr) platform.GiveNoRunDirectory();
    EXPECT_EQ(RunLauncher(platform), 0);
    EXPECT_EQ(platform.started(), (std::vector<std::string>{c.gamePath, c.companionPath}));
    EXPECT_TRUE(Spell(platform.commands()) == NormalSequence(c.gamePath, c.companionPath));
    // Two joined paths always; two run-directory texts only when there were any.
    const size_t allocations = std::count_if(platform.blockEvents().begin(), platform.blockEvents().end(),
                                             [](const BlockEvent& e) { return e.allocated; });
    // Each path is one allocation. The two run-directory texts appear only when the command
    // returned one, so the counts are 4 or 2.
    EXPECT_EQ(allocations, c.runDirectory != nullptr ? 4u : 2u);
    EXPECT_EQ(platform.liveBlocks(), 0u);
    EXPECT_TRUE(platform.errors().empty());
  }
}

TEST_F(LauncherRun, HardClicksShowTheSameBoxAndChangeNothing) {
  Actions script;
  for (int i = 0; i < 3; ++i) {
    script.push_back(UserAction::Click(kHardButtonUnitId));
    script.push_back(UserAction::CloseMessageBox());
  }
  script.push_back(UserAction::CloseWindow());
  HeadlessPlatform platform("C:\\Game", script);
  EXPECT_EQ(RunLauncher(platform), 0);

  const Expected hard{kShowMessageBox,
                      {{kArgText, kNotOpenYet}, {kArgInteger, "0,0"}, {kArgText, kTitle}, {kArgLeftOut, "0,0"}}};
  // Exactly three commands, all identical: the hard button only shows its box, each time.
  EXPECT_TRUE(Spell(platform.commands()) == std::vector<Expected>(3, hard));
  EXPECT_TRUE(platform.started().empty());
  EXPECT_TRUE(platform.blockEvents().empty());
  EXPECT_EQ(LaunchPath, nullptr);
  // The window stays up after hard clicks; only the final CloseWindow ends the run.
  EXPECT_EQ(IndexOf(platform.trace(), "window destroyed"), platform.trace().size());
  EXPECT_EQ(platform.exitCodes(), std::vector<int32_t>{0});
}

TEST_F(LauncherRun, HardBeforeNormalLeavesTheNormalLaunchUnchanged) {
  Actions script = {UserAction::Click(kHardButtonUnitId), UserAction::CloseMessageBox(),
                    UserAction::Click(kHardButtonUnitId), UserAction::CloseMessageBox()};
  for (const UserAction& a : NormalLaunch()) script.push_back(a);
  HeadlessPlatform platform("D:\\Apps", script);
  RunLauncher(platform);
  std::vector<Expected> spelled = Spell(platform.commands());
  // Two hard boxes followed by the six normal commands.
  ASSERT_EQ(spelled.size(), 8u);
  // Dropping the two hard boxes must leave exactly the sequence a normal launch alone produces.
  spelled.erase(spelled.begin(), spelled.begin() + 2);
  EXPECT_TRUE(spelled == NormalSequence("D:\\Apps/Brindlemoor.exe", "D:\\Apps\\drm\\common\\Open_normal.exe"));
  EXPECT_TRUE(platform.errors().empty());
}

TEST_F(LauncherRun, ClicksOnTheLabelOrTheWindowRunNothing) {
  HeadlessPlatform platform("C:\\Game", {UserAction::Click(kLabelUnitId), UserAction::Click(kStartupWindowUnitId),
                                         UserAction::CloseWindow()});
  RunLauncher(platform);
  EXPECT_TRUE(platform.commands().empty());
  EXPECT_TRUE(platform.errors().empty());
}

TEST_F(LauncherRun, ClickWhileTheNoticeIsOpenIsNotDelivered) {
  // As on Windows, where the notice's owner takes no clicks: a quick second
  // click on the same button starts nothing more.
  HeadlessPlatform platform("D:\\Apps", {UserAction::Click(kNormalButtonUnitId),
                                         UserAction::Click(kNormalButtonUnitId), UserAction::CloseMessageBox()});
  RunLauncher(platform);
  // Two starts, game and companion, from a single launch: the second click never reached the
  // button.
  EXPECT_EQ(platform.started().size(), 2u);
  // Only the notice box of the one launch was shown.
  EXPECT_EQ(platform.boxes().size(), 1u);
  EXPECT_TRUE(platform.errors().empty());
}

TEST_F(LauncherRun, SecondEntryDuringTheNoticeNeverFreesATextTwice) {
  // A layer that does deliver clicks behind an open box: the inner launch runs
  // whole, the outer one finishes after it, and ownership still holds.
  HeadlessPlatform platform("D:\\Apps", {UserAction::Click(kNormalButtonUnitId),
                                         UserAction::Click(kNormalButtonUnitId), UserAction::CloseMessageBox(),
                                         UserAction::CloseMessageBox()});
  // With clicks delivered behind the box, the second click re-enters the normal launch while the
  // first is still waiting on its notice.
  platform.DeliverClicksDuringBoxes();
  EXPECT_EQ(RunLauncher(platform), 0);
  // Each of the two launches starts both programs.
  EXPECT_EQ(platform.started().size(), 4u);
  for (const std::string& error : platform.errors()) {
    // Only errors naming a block as not live fail the test here; other errors are tolerated.
    EXPECT_EQ(error.find("not live"), std::string::npos) << error;
  }
  std::vector<uint32_t> freed;
  for (const BlockEvent& e : platform.blockEvents()) {
    if (!e.allocated) freed.push_back(e.id);
  }
  std::sort(freed.begin(), freed.end());
  // After sorting, any id freed twice sits next to itself, and adjacent_find finds it.
  EXPECT_EQ(std::adjacent_find(freed.begin(), freed.end()), freed.end()) << "a block was freed twice";
  // Two launches, four blocks each: two run-directory texts and two joined paths.
  EXPECT_EQ(freed.size(), 8u);
}

TEST_F(LauncherRun, WindowIsBuiltFromItsDefinitionWithEveryText) {
  HeadlessPlatform platform("C:\\Game", {UserAction::CloseWindow()});
  RunLauncher(platform);
  const auto& units = platform.units();
  // The window plus its three controls, in the order they are built.
  ASSERT_EQ(units.size(), 4u);
  struct Shown {
    uint32_t unitId;
    std::string caption;
    int32_t left, top, width, height;
  };
  const Shown expected[] = {
      {kStartupWindowUnitId, "\xc6\xf4\xb6\xaf\xd3\xce\xcf\xb7", 50, 50, 239, 141},           // 启动游戏
      {kHardButtonUnitId, "\xc0\xa7\xc4\xd1\xc4\xd1\xb6\xc8", 136, 72, 72, 32},               // 困难难度
      {kNormalButtonUnitId, "\xc6\xd5\xcd\xa8\xc4\xd1\xb6\xc8", 24, 72, 72, 32},              // 普通难度
      {kLabelUnitId, "\xc7\xeb\xd1\xa1\xd4\xf1\xd3\xce\xcf\xb7\xc4\xd1\xb6\xc8\xa3\xba\r\n", 32, 16, 136, 40},
  };
  for (size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(units[i].unitId, expected[i].unitId);
    EXPECT_EQ(units[i].caption, expected[i].caption);
    EXPECT_EQ(units[i].left, expected[i].left);
    EXPECT_EQ(units[i].top, expected[i].top);
    EXPECT_EQ(units[i].width, expected[i].width);
    EXPECT_EQ(units[i].height, expected[i].height);
    EXPECT_TRUE(units[i].visible);
  }
  // The label caption's length includes its trailing CR LF.
  EXPECT_EQ(units[3].caption.size(), 18u);
  // Matches the icon byte count that window_record_test.cpp asserts as kLauncherIconSize.
  EXPECT_EQ(units[0].iconSize, 1081406u);
  // Only the controls carry a font; the window has none.
  EXPECT_FALSE(units[0].hasFont);
  // Compared only up to the face name's NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(units[2].font.faceName)), "\xb7\xc2\xcb\xce");  // 仿宋
  // These equal the label's font bytes that the record layout test reads at its font block.
  EXPECT_EQ(units[3].font.height, -19);
  EXPECT_EQ(units[3].font.pitchAndFamily, 0x12);
}

}  // namespace
