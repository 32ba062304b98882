// The sysop's hot keys: F1 chats with the caller, F2 runs the command
// interpreter, F10 throws the caller out for good.
#pragma once

#include <string>

#include "door/run_parts.h"

namespace door {

class SysopKeys {
 public:
  // comspecPath is found after the keys are bound; it is read at F2.
  SysopKeys(const RunParts& run, const std::string& comspecPath)
      : run_(run), comspecPath_(comspecPath) {}
  // Binds F1, F2 and F10 to the run's hot keys, still switched off.
  void bindHotKeys();

 private:
  void chatHotKey();
  void chatLoop();
  void dosShellHotKey();
  [[noreturn]] void twitHotKey();

  const RunParts& run_;
  const std::string& comspecPath_;
};

}  // namespace door
