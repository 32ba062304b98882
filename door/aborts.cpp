/*
 * Opens and shows the files a run depends on, and ends the run when one cannot be opened. A
 * failure travels upward as a RunEnd: showTextFile relies on readTextFile, that on openOrAbort,
 * which hands a failed open to abortUnopened. By then the reason is recorded and the port
 * released, so callers only pass the end on.
 */
#include "door/aborts.h"

#include "term/door_exit.h"
#include "util/characters.h"

namespace door {

using util::kCRLF;

StepOutcome<platform::File> openOrAbort(const RunParts& run, std::string_view label,
                                        const std::string& name) {
  platform::File file;
  // An empty name skips resolve and open and counts as a failed open, so an unset file name ends
  // the run like a missing file.
  const platform::Outcome opened =
      name.empty() ? platform::Outcome::failed({})
                   : file.open(run.platform.files.resolve(name), platform::File::Mode::Read);
  if (!opened) return abortUnopened(run, label, name, opened.why());
  return file;
}

RunEnd abortUnopened(const RunParts& run, std::string_view label, const std::string& name,
                     const std::string& problem) {
  run.reasons.push_back(run.platform.files.describeProblem(label, name, problem));
  run.io.printLocal(kCRLF + "Could not open " + name + " - aborting run." + kCRLF);
  if (name != run.configPath) reportAbort(run, {.errorText = name});
  // Comes after reportAbort, which still has to send the bell and the notice to the caller.
  run.io.releasePort();
  return {term::errorLevel::kFileMissing};
}

void reportAbort(const RunParts& run, const logging::AbortReason& reason) {
  run.io.sendToCaller(std::string(1, util::kBell));
  run.io.waitOutputDrained();
  run.io.show(kCRLF + "Tessaly is aborting... Please notify the Sysop." + kCRLF);
  run.log.logAbort(reason);
}

StepOutcome<std::string> readTextFile(const RunParts& run, std::string_view label,
                                      const std::string& name) {
  StepOutcome<platform::File> file = openOrAbort(run, label, name);
  if (file.ended()) return file.end();
  std::string text = file->readAll();
  file->close();
  return text;
}

StepOutcome<> showTextFile(const RunParts& run, std::string_view label, const std::string& name) {
  StepOutcome<std::string> text = readTextFile(run, label, name);
  if (text.ended()) return text.end();
  showText(run, *text);
  return {};
}

void showText(const RunParts& run, const std::string& text) {
  run.io.printBoth(kCRLF);
  for (const std::string& line : platform::splitLines(text)) run.io.printBoth(line + kCRLF);
  // The text must have gone out before a caller such as refuseLongDistance releases the port.
  run.io.waitOutputDrained();
}

void logNumberRefused(const RunParts& run, const std::string& dialled, const std::string& why) {
  run.log.writeLogLine('!',
                       "Number Refused - " + run.record.userName() + " at " + dialled + ": " + why);
}

}  // namespace door
