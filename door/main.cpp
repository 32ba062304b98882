// tessaly: the door the BBS runs while a new caller is online. The
// ERRORLEVEL it ends with tells the BBS's batch file how the visit ended.
#include "door/command_line.h"
#include "door/door_run.h"
#include "platform/real_platform.h"
#include "util/program_info.h"

int main(int argc, char** argv) {
  if (util::answersInfoRequest(argc, argv, "tessaly", door::kHelpText)) return 0;
  platform::RealPlatform machine;
  door::DoorRun run(machine.platform());
  return run.run(door::commandTail(argc, argv));
}
