// The click actions of the two difficulty buttons.
#include "launcher/program_variables.h"
#include "launcher/routines.h"
#include "launcher/startup_window.h"
#include "launcher/texts.h"
#include "runtime/commands.h"
#include "runtime/core.h"

namespace {

constexpr char kGameRelativePath[] = "/Brindlemoor.exe";
constexpr char kCompanionRelativePath[] = "\\drm\\common\\Open_normal.exe";
// 游戏已启动，关闭此窗口后再新窗口内按下shift+L以启用修改
constexpr char kLaunchNotice[] =
    "\xd3\xce\xcf\xb7\xd2\xd1\xc6\xf4\xb6\xaf\xa3\xac\xb9\xd8\xb1\xd5\xb4\xcb\xb4\xb0\xbf\xda\xba\xf3"
    "\xd4\xd9\xd0\xc2\xb4\xb0\xbf\xda\xc4\xda\xb0\xb4\xcf\xc2" "shift+L" "\xd2\xd4\xc6\xf4\xd3\xc3\xd0\xde\xb8\xc4";
constexpr char kNotOpenYet[] = "\xd4\xdd\xce\xb4\xbf\xaa\xb7\xc5";  // 暂未开放
constexpr char kNoticeTitle[] = "\xcc\xe1\xca\xbe";                // 提示

// The integer 0 is the box style, and the left-out fourth argument is accepted by the core in
// place of the integer it lists for that position.
void ShowNotice(const char* text) {
  const CommandArg args[] = {TextArg(text), IntegerArg(0), TextArg(kNoticeTitle), LeftOutArg()};
  CallLibraryCommand(kShowMessageBox, 4, args);
}

// Joins the run directory with a path that brings its own leading separator,
// stores it in LaunchPath and starts that program.
void LaunchFromRunDirectory(const char* relativePath) {
  // The run directory comes back as a block the layer allocated, or 0. JoinTexts reads a null
  // first text as empty, so with no directory only the relative path is left.
  char* runDirectory = reinterpret_cast<char*>(CallLibraryCommand(kGetRunDirectory, 0, nullptr));
  char* path = JoinTexts(runDirectory, relativePath);
  if (runDirectory != nullptr) FreeBlock(runDirectory);
  // Ownership of the joined block moves to LaunchPath, which frees the path it held before.
  AssignLaunchPath(path);
  const CommandArg args[] = {TextArg(PassedOn(LaunchPath)), LogicalArg(false), LeftOutArg()};
  CallLibraryCommand(kStartProgram, 3, args);
}

}  // namespace

// The notice box sits between the two launches, so the second program starts only once the box is
// closed. In the headless backend, destroying the window afterwards is what lets ProgramStart's
// message loop return.
void OnNormalDifficultyClick() {
  LaunchFromRunDirectory(kGameRelativePath);
  ShowNotice(kLaunchNotice);
  // This second launch replaces LaunchPath, which frees the block holding the first program's
  // path.
  LaunchFromRunDirectory(kCompanionRelativePath);
  const CommandArg args[] = {WindowObjectArg(kStartupWindowId, kStartupWindowUnitId), LeftOutArg()};
  CallLibraryCommand(kDestroyWindowObject, 2, args);
}

void OnHardDifficultyClick() { ShowNotice(kNotOpenYet); }
