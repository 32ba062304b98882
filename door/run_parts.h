// The parts of one run that the validation steps and the sysop's keys work
// with, each owned by DoorRun and handed to a step explicitly.
#pragma once

#include <string>
#include <vector>

#include "bbsfiles/exit_info.h"
#include "bbsfiles/phone_numbers.h"
#include "config/door_config.h"
#include "door/hot_keys.h"
#include "logging/activity_log.h"
#include "modem/fossil_port.h"
#include "modem/modem.h"
#include "platform/platform.h"
#include "term/caller_io.h"
#include "term/local_screen.h"

namespace door {

struct RunParts {
  platform::Platform& platform;
  // Changed after start-up only where the hours change what a setting
  // allows (the long-distance window).
  config::DoorConfig& config;
  const bbsfiles::NumberPlan& plan;
  bbsfiles::ExitInfoRecord& record;
  HotKeys& hotKeys;
  logging::ActivityLog& log;
  modem::FossilPort& port;
  term::CallerIo& io;
  term::LocalScreen& screen;
  modem::Modem& modem;
  // What the sysop must mend, for standard error once the run is over.
  std::vector<std::string>& reasons;
  const std::string& configPath;
};

}  // namespace door
