// The open check, the abort report, and the goodbye files.
#include "door/door_run.h"
#include "platform/file.h"
#include "util/console.h"
#include "util/constants.h"
#include "util/door_exit.h"

namespace door {

using util::kCRLF;

void DoorRun::openOrAbort(const std::string& name) {
  log_.state().errorText = name;
  if (!util::fileExists(platform_.files, name)) abortUnopened(name);
}

void DoorRun::abortUnopened(const std::string& name) {
  log_.state().errorText = name;
  io_.printLocal(std::string(kCRLF) + "Could not open " + name + " - aborting run." +
                 std::string(kCRLF));
  if (name != state_.configPath) reportAbort();
  io_.releasePort();
  util::exitDoor(util::errorLevel::kFileMissing);
}

void DoorRun::reportAbort() {
  port_.sendRaw(std::string(1, util::kBell));
  io_.waitOutputDrained();
  io_.show(std::string(kCRLF) + "Tessaly is aborting... Please notify the Sysop." +
           std::string(kCRLF));
  log_.logAbort();
}

void DoorRun::logEvent(char marker, std::string_view text) {
  logging::LogState& log = log_.state();
  log.logMarker = marker;
  log.logText = text;
  log.logAppendCaller = true;
  log_.writeLogLine();
}

void DoorRun::showTextFile(const std::string& name) {
  openOrAbort(name);
  platform::File file;
  file.open(platform_.files.resolve(name), platform::File::Mode::Read);
  const std::string text = file.readAll();
  file.close();
  io_.printBoth(kCRLF);
  for (const std::string& line : platform::splitLines(text))
    io_.printBoth(line + std::string(kCRLF));
  io_.waitOutputDrained();
}

}  // namespace door
