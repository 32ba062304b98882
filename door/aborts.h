// The open check, the abort report, the goodbye files, and the line that
// tells why a number was refused: what every step of the run may call.
#pragma once

#include <string>
#include <string_view>

#include "door/run_parts.h"
#include "door/step_outcome.h"
#include "logging/activity_log.h"
#include "platform/file.h"

namespace door {

// label is what names the file for the sysop: its keyword in the
// configuration.
StepOutcome<platform::File> openOrAbort(const RunParts& run, std::string_view label,
                                        const std::string& name);
// The sysop hears why the file failed, the caller gets the abort report
// (not for the configuration file), and the run ends as for a missing file.
RunEnd abortUnopened(const RunParts& run, std::string_view label, const std::string& name,
                     const std::string& problem);
void reportAbort(const RunParts& run, const logging::AbortReason& reason);
StepOutcome<std::string> readTextFile(const RunParts& run, std::string_view label,
                                      const std::string& name);
StepOutcome<> showTextFile(const RunParts& run, std::string_view label, const std::string& name);
void showText(const RunParts& run, const std::string& text);
// The sysop learns why a number the door never dials was refused, and
// what it would have dialled.
void logNumberRefused(const RunParts& run, const std::string& dialled, const std::string& why);

}  // namespace door
