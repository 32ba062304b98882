// The open check, the abort report, and the goodbye files.
#include "door/door_run.h"
#include "platform/file.h"
#include "util/constants.h"
#include "util/door_exit.h"

namespace door {

using util::kCRLF;

// Callers such as readTextFile use the returned file without checking it, because a failed open
// goes to abortUnopened, which ends in util::exitDoor.
platform::File DoorRun::openOrAbort(std::string_view label, const std::string& name) {
  log_.state().errorText = name;
  platform::File file;
  // An empty name counts as a failed open and is never resolved to a path.
  if (name.empty() || !file.open(platform_.files.resolve(name), platform::File::Mode::Read)) {
    abortUnopened(label, name, file.problem());
  }
  return file;
}

void DoorRun::abortUnopened(std::string_view label, const std::string& name,
                            const std::string& problem) {
  // Stored before the exit so that reasons() can still give it.
  reasons_.push_back(platform_.files.describeProblem(label, name, problem));
  log_.state().errorText = name;
  io_.printLocal(std::string(kCRLF) + "Could not open " + name + " - aborting run." +
                 std::string(kCRLF));
  // When the configuration file itself is the one that failed, the caller gets no notice and
  // logAbort is not called; the local screen and reasons_ still tell of it.
  if (name != state_.configPath) reportAbort();
  io_.releasePort();
  util::exitDoor(util::errorLevel::kFileMissing);
}

void DoorRun::reportAbort() {
  io_.sendToCaller(std::string(1, util::kBell));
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

// Works on a copy, so the lost-lines reason is asked for afresh on each call and repeated calls do
// not pile it up in reasons_.
std::vector<std::string> DoorRun::reasons() const {
  std::vector<std::string> all = reasons_;
  if (std::string lost = log_.lostLinesReason(); !lost.empty()) all.push_back(lost);
  return all;
}

void DoorRun::showTextFile(std::string_view label, const std::string& name) {
  showText(readTextFile(label, name));
}

std::string DoorRun::readTextFile(std::string_view label, const std::string& name) {
  platform::File file = openOrAbort(label, name);
  std::string text = file.readAll();
  file.close();
  return text;
}

void DoorRun::showText(const std::string& text) {
  io_.printBoth(kCRLF);
  for (const std::string& line : platform::splitLines(text))
    io_.printBoth(line + std::string(kCRLF));
  // refuseLongDistance releases the port right after this returns, so the text has to be out by
  // then.
  io_.waitOutputDrained();
}

}  // namespace door
