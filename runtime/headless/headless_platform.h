// The headless backend: a peer of the win32 one for native tests. It builds a
// model of the window from its definition, plays a script of user actions,
// and records every command, block, box, start and exit it sees.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/platform.h"

struct UserAction {
  enum Kind { kClick, kCloseMessageBox, kCloseWindow };
  Kind kind;
  uint32_t unitId;

  static UserAction Click(uint32_t unitId) { return UserAction{kClick, unitId}; }
  static UserAction CloseMessageBox() { return UserAction{kCloseMessageBox, 0}; }
  static UserAction CloseWindow() { return UserAction{kCloseWindow, 0}; }
};

struct RecordedArg {
  uint32_t type;
  uint32_t value[2];
  std::string text;  // a text argument's bytes, copied when the command ran
};

struct RecordedCommand {
  uint32_t number;
  std::vector<RecordedArg> args;
};

struct ShownBox {
  std::string text;
  int32_t style;
  std::string title;
};

struct ModelUnit {
  uint32_t unitId;
  uint32_t unitType;
  std::string name;
  std::string caption;
  int32_t left, top, width, height;
  bool visible;
  bool hasFont;
  FontDefinition font;
  uint32_t iconSize;
};

struct BlockEvent {
  bool allocated;  // false: freed
  uint32_t id;     // blocks are numbered in the order they were handed out
  uint32_t size;
  std::string text;  // the block's text when it was freed
};

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform(std::string runDirectory, std::vector<UserAction> script);
  ~HeadlessPlatform() override;

  // A run directory that comes back holding nothing.
  void GiveNoRunDirectory() { hasRunDirectory_ = false; }
  // Lets clicks reach the window while a box is open (the win32 backend does not).
  void DeliverClicksDuringBoxes() { clicksDuringBoxes_ = true; }
  // Called each time a box is shown, before the script goes on.
  void OnMessageBox(void (*observer)(void*), void* context) {
    boxObserver_ = observer;
    boxContext_ = context;
  }

  const std::vector<RecordedCommand>& commands() const { return commands_; }
  const std::vector<std::string>& trace() const { return trace_; }
  const std::vector<std::string>& started() const { return started_; }
  const std::vector<ShownBox>& boxes() const { return boxes_; }
  const std::vector<BlockEvent>& blockEvents() const { return blockEvents_; }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<int32_t>& exitCodes() const { return exitCodes_; }
  const std::vector<ModelUnit>& units() const { return units_; }
  bool windowShown() const { return windowShown_; }
  uint32_t windowsBuilt() const { return windowsBuilt_; }
  size_t liveBlocks() const { return live_.size(); }

  void NoteCommand(uint32_t number, uint32_t argCount, const CommandArg* args) override;
  void NoteService(const char* name) override { trace_.push_back(name); }
  void* AllocateBytes(uint32_t size) override;
  void FreeBytes(void* block) override;
  uint32_t RunDirectory(char* buffer, uint32_t capacity) override;
  bool StartProgram(const char* path) override;
  int32_t ShowMessageBox(const char* text, int32_t style, const char* title) override;
  bool BuildWindow(const WindowDefinition& definition) override;
  bool DestroyWindow(uint32_t windowId, uint32_t unitId) override;
  void RunMessageLoop() override;
  void EndProcess(int32_t exitCode) override;
  void ReportError(const char* message) override;

 private:
  // Plays the next action; false once the script has run out.
  bool PlayNext();

  std::string runDirectory_;
  bool hasRunDirectory_ = true;
  std::vector<UserAction> script_;
  size_t nextAction_ = 0;
  bool clicksDuringBoxes_ = false;
  void (*boxObserver_)(void*) = nullptr;
  void* boxContext_ = nullptr;

  uint32_t openBoxes_ = 0;
  bool boxClosed_ = false;
  bool windowShown_ = false;
  uint32_t windowsBuilt_ = 0;
  uint32_t windowId_ = 0;
  uint32_t windowUnitId_ = 0;

  std::vector<RecordedCommand> commands_;
  std::vector<std::string> trace_;
  std::vector<std::string> started_;
  std::vector<ShownBox> boxes_;
  std::vector<BlockEvent> blockEvents_;
  std::vector<std::string> errors_;
  std::vector<int32_t> exitCodes_;
  std::vector<ModelUnit> units_;
  std::map<void*, std::pair<uint32_t, uint32_t>> live_;  // block -> (id, size)
  uint32_t nextBlockId_ = 1;
};
