// The open check, the abort report, and the goodbye files.
#include "door/door_run.h"
#include "platform/file.h"
#include "term/door_exit.h"
#include "util/characters.h"

namespace door {

using util::kCRLF;

platform::File DoorRun::openOrAbort(std::string_view label, const std::string& name) {
  platform::File file;
  const platform::Outcome opened =
      name.empty() ? platform::Outcome::failed({})
                   : file.open(platform_.files.resolve(name), platform::File::Mode::Read);
  if (!opened) abortUnopened(label, name, opened.why());
  return file;
}

void DoorRun::abortUnopened(std::string_view label, const std::string& name,
                            const std::string& problem) {
  reasons_.push_back(platform_.files.describeProblem(label, name, problem));
  io_.printLocal(kCRLF + "Could not open " + name + " - aborting run." + kCRLF);
  if (name != state_.configPath) reportAbort({.errorText = name});
  io_.releasePort();
  term::exitDoor(term::errorLevel::kFileMissing);
}

void DoorRun::reportAbort(const logging::AbortReason& reason) {
  io_.sendToCaller(std::string(1, util::kBell));
  io_.waitOutputDrained();
  io_.show(kCRLF + "Tessaly is aborting... Please notify the Sysop." + kCRLF);
  log_.logAbort(reason);
}

std::vector<std::string> DoorRun::reasons() const {
  std::vector<std::string> all = reasons_;
  if (const platform::Outcome written = log_.linesWritten(); !written) all.push_back(written.why());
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
  for (const std::string& line : platform::splitLines(text)) io_.printBoth(line + kCRLF);
  io_.waitOutputDrained();
}

}  // namespace door
