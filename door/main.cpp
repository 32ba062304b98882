// tessaly: the door the BBS runs while a new caller is online. The
// ERRORLEVEL it ends with tells the BBS's batch file how the visit ended.
#include <optional>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door_run.h"
#include "platform/real_platform.h"
#include "platform/stderr_sink.h"
#include "term/door_exit.h"
#include "util/program_info.h"

int main(int argc, char** argv) {
  const util::ProgramOptions options = util::readOptions(argc, argv);
  const platform::StderrSink stderrSink("tessaly");
  if (const std::optional<std::string> refused = util::refusedOption(options)) {
    stderrSink.refuseCommandLine(*refused, util::usageLine(door::kHelpText));
    return term::errorLevel::kTooManyArguments;
  }
  if (util::answersInfoRequest(options, "tessaly", door::kHelpText)) return 0;
  int errorLevel = 0;
  std::vector<std::string> reasons;
  {
    platform::RealPlatform machine(stderrSink);
    door::DoorRun run(machine.platform());
    errorLevel = run.run(door::commandTail(options.words));
    reasons = run.reasons();
  }
  // Told once the terminal is given back, so no screen clears it first.
  for (const std::string& reason : reasons) stderrSink.tell(reason);
  return errorLevel;
}
