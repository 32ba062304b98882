// The caller's I/O on the simulated modem: a caller at 2400 bits/s named
// John Caller, a log in a scratch directory, and the local screen.
#pragma once

#include <functional>
#include <string>

#include "bbsfiles/exit_info.h"
#include "logging/activity_log.h"
#include "logging/tests/log_entries.h"
#include "modem/tests/port_rig.h"
#include "platform/tests/temp_dir.h"
#include "term/caller_io.h"
#include "term/door_exit.h"

namespace term_rig {

// The ERRORLEVEL a step ended the run with, or -1 when it returned.
inline int exitLevelOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const term::DoorExit& exit) {
    return exit.errorLevel;
  }
  return -1;
}

struct TermRig : port_rig::PortRig {
  explicit TermRig(platform::DateTime start = port_rig::kNoon) : PortRig(start) {
    caller.setBaudRate(2400);
    caller.setUserName("John Caller");
    config.logEnabled = true;
    config.logPath = logDir / "tessaly.log";
  }

  // The last line of the log without the date and time: marker, a blank
  // and the text.
  std::string lastLogEntry() const {
    std::string log = logDir.read("tessaly.log");
    if (log.size() < 2) return "";
    log.resize(log.size() - 2);
    const std::string line = log.substr(log.rfind('\n') + 1);
    return logging::testing::logEntry(line).value_or(line);
  }

  // What the local screen was handed through the driver (15h) since a mark.
  std::string shownLocally(std::size_t from) const {
    return port_rig::characters(since(from), 0x15);
  }

  platform::testing::TempDir logDir;
  bbsfiles::ExitInfoRecord caller;
  logging::ActivityLog log{config, world.files, world.clock, caller};
  term::CallerIo io{world.platform(), config, caller, port, log, hook};
};

}  // namespace term_rig
