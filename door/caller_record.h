// The caller's record in EXITINFO.BBS: read at start-up (and at each flag
// keyword of the configuration), checked before anyone is called, written
// back by the verification and by the twit key.
#pragma once

#include <string>

#include "config/door_config.h"
#include "door/run_parts.h"
#include "door/step_outcome.h"

namespace door {

StepOutcome<> loadCallerRecord(const RunParts& run, const std::string& name);
StepOutcome<> checkCallerRecord(const RunParts& run);
bool callerRecordWillBeWritten(const config::DoorConfig& config);
StepOutcome<> saveCallerRecord(const RunParts& run);

}  // namespace door
