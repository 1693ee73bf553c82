// The headless backend's behaviour: a scripted user, a modelled window.
#include "runtime/headless/headless_platform.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/core.h"

namespace {

// Names and captions are views without a NUL, so the string's length comes from the view's size.
std::string FromView(ByteView view) {
  return std::string(reinterpret_cast<const char*>(view.data), view.size);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(std::string runDirectory, std::vector<UserAction> script)
    : runDirectory_(std::move(runDirectory)), script_(std::move(script)) {}

// Blocks the program never freed are released here, outside the core's block count.
HeadlessPlatform::~HeadlessPlatform() {
  for (auto& entry : live_) std::free(entry.first);
}

// A text argument's characters are copied now, while its pointer is still valid. A null text
// address is recorded only by its value words.
void HeadlessPlatform::NoteCommand(uint32_t number, uint32_t argCount, const CommandArg* args) {
  RecordedCommand command{number, {}};
  for (uint32_t i = 0; i < argCount && args != nullptr; ++i) {
    RecordedArg arg{args[i].type, {args[i].value[0], args[i].value[1]}, {}};
    if (args[i].type == kArgText && ArgText(args[i]) != nullptr) arg.text = ArgText(args[i]);
    command.args.push_back(arg);
  }
  commands_.push_back(command);
  trace_.push_back("command " + std::to_string(number));
}

// Block ids rise by one with each allocation. live_ maps each address to its id and size, which
// FreeBytes looks up.
void* HeadlessPlatform::AllocateBytes(uint32_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) return nullptr;
  const uint32_t id = nextBlockId_++;
  live_[block] = {id, size};
  blockEvents_.push_back(BlockEvent{true, id, size, {}});
  trace_.push_back("allocate #" + std::to_string(id));
  return block;
}

// The freed block's contents, up to its size or its first NUL, are kept so a test can see which
// text was released. An address not in live_ is logged and left alone.
void HeadlessPlatform::FreeBytes(void* block) {
  auto found = live_.find(block);
  if (found == live_.end()) {
    errors_.push_back("free of a block that is not live");
    return;
  }
  const uint32_t id = found->second.first;
  const uint32_t size = found->second.second;
  const char* bytes = static_cast<const char*>(block);
  blockEvents_.push_back(BlockEvent{false, id, size, std::string(bytes, strnlen(bytes, size))});
  trace_.push_back("free #" + std::to_string(id));
  live_.erase(found);
  std::free(block);
}

// This returns the length without a NUL and copies only when the text fits, which suits the core's
// probe-then-fill use. It returns kNoRunDirectory when hasRunDirectory_ is off.
uint32_t HeadlessPlatform::RunDirectory(char* buffer, uint32_t capacity) {
  if (!hasRunDirectory_) return kNoRunDirectory;
  const uint32_t length = static_cast<uint32_t>(runDirectory_.size());
  if (buffer != nullptr && length <= capacity) std::memcpy(buffer, runDirectory_.data(), length);
  return length;
}

bool HeadlessPlatform::StartProgram(const char* path) {
  started_.push_back(path);
  trace_.push_back(std::string("start ") + path);
  return true;
}

// This acts as a modal box. The observer fires first, then the script plays on until an action
// closes the box. Clicks are ignored while any box is open unless clicksDuringBoxes_ is set.
// Resetting boxClosed_ after a nested box closes keeps the outer box waiting.
int32_t HeadlessPlatform::ShowMessageBox(const char* text, int32_t style, const char* title) {
  boxes_.push_back(ShownBox{text, style, title});
  trace_.push_back(std::string("box ") + text);
  if (boxObserver_ != nullptr) boxObserver_(boxContext_);
  // Modal: the script plays on inside the box until it closes the box.
  ++openBoxes_;
  boxClosed_ = false;
  while (!boxClosed_) {
    if (!PlayNext()) {
      errors_.push_back("the script ended while a box was open");
      break;
    }
  }
  boxClosed_ = false;
  --openBoxes_;
  trace_.push_back("box closed");
  return 1;  // the box's one button
}

// The model is rebuilt from scratch. units[0] is taken as the window unit, bit 0 of flags as
// visibility, and only the icon's size is kept.
bool HeadlessPlatform::BuildWindow(const WindowDefinition& definition) {
  units_.clear();
  for (uint32_t i = 0; i < definition.unitCount; ++i) {
    const UnitDefinition& unit = definition.units[i];
    units_.push_back(ModelUnit{unit.unitId, unit.unitType, FromView(unit.name), FromView(unit.caption),
                               unit.left, unit.top, unit.width, unit.height, (unit.flags & 1) != 0,
                               unit.hasFont, unit.font, unit.icon.size});
  }
  windowId_ = definition.windowId;
  windowUnitId_ = definition.unitCount > 0 ? definition.units[0].unitId : 0;
  windowShown_ = true;
  ++windowsBuilt_;
  trace_.push_back("window shown");
  return true;
}

// Both identifiers must match the built window, as DestroyWindowObject passes them.
bool HeadlessPlatform::DestroyWindow(uint32_t windowId, uint32_t unitId) {
  if (!windowShown_ || windowId != windowId_ || unitId != windowUnitId_) {
    errors_.push_back("destroy of a window that is not shown");
    return false;
  }
  windowShown_ = false;
  trace_.push_back("window destroyed");
  return true;
}

// This returns false only when the script is used up. A close with no box open is logged but still
// ends the innermost box wait.
bool HeadlessPlatform::PlayNext() {
  if (nextAction_ >= script_.size()) return false;
  const UserAction action = script_[nextAction_++];
  switch (action.kind) {
    case UserAction::kClick:
      if (!windowShown_ || (openBoxes_ > 0 && !clicksDuringBoxes_)) {
        trace_.push_back("click ignored");
      } else {
        DeliverUnitEvent(action.unitId, kClickEvent);
      }
      break;
    case UserAction::kCloseMessageBox:
      if (openBoxes_ == 0) errors_.push_back("no box to close");
      boxClosed_ = true;
      break;
    case UserAction::kCloseWindow:
      if (windowShown_ && openBoxes_ == 0) {
        windowShown_ = false;
        trace_.push_back("window closed");
      } else {
        trace_.push_back("close ignored");
      }
      break;
  }
  return true;
}

// The loop ends when a click handler destroys the window or the script closes it. Running out of
// script while the window is shown is recorded as an error.
void HeadlessPlatform::RunMessageLoop() {
  while (windowShown_) {
    if (!PlayNext()) {
      errors_.push_back("the script ended with the window shown");
      return;
    }
  }
  trace_.push_back("loop returned");
}

// This only records the exit code and returns, so the core's caller carries on after an exit.
void HeadlessPlatform::EndProcess(int32_t exitCode) {
  exitCodes_.push_back(exitCode);
  trace_.push_back("exit " + std::to_string(exitCode));
}

void HeadlessPlatform::ReportError(const char* message) { errors_.push_back(message); }
