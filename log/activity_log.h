// The activity log: one line for every decisive event, in the BINK or FD
// layout, a header block on a new file, and the caller's name and number
// appended where the event names the caller.
#pragma once

#include <string>

#include "bbsfiles/exit_info.h"
#include "config/door_config.h"
#include "platform/clock.h"
#include "platform/dos_files.h"

namespace logging {

// The fields a caller fills before asking for a line; logMarker and
// logAppendCaller are reset after each line written.
struct LogState {
  char logMarker = ' ';
  std::string logText;
  bool logAppendCaller = false;
  std::string errorText;
  std::string abortDetail;
  std::string logHeaderLine;
};

// "%%% Tessaly <version> Log File % MM-DD % HH:MM %%%".
std::string composeLogHeaderLine(std::string_view versionText, const platform::DateTime& now);

// The line text without its ending, for a style and a time.
std::string formatLogLine(const std::string& logStyle, char marker, const std::string& text,
                          const platform::DateTime& now);

class ActivityLog {
 public:
  // The caller's name and the dial number are read when a line names the
  // caller.
  ActivityLog(const config::DoorConfig& config, const platform::DosFiles& files,
              const platform::Clock& clock, const bbsfiles::ExitInfoRecord& caller,
              const std::string& dialNumber);

  LogState& state() { return state_; }
  // Writes one line from the state; a line that cannot be written is lost
  // and nothing else happens. Control characters in the text (a CR LF in
  // a caller's name among them) are written as blanks, so a line always
  // stays one line.
  void writeLogLine();
  // The two lines of the abort report: "ABORTED - " + abortDetail with
  // marker "!", then "ERROR: " + errorText.
  void logAbort();
  // For the sysop once the run is over: why lines were lost and how many;
  // empty when every line was written.
  std::string lostLinesReason() const;

 private:
  const config::DoorConfig& config_;
  const platform::DosFiles& files_;
  const platform::Clock& clock_;
  const bbsfiles::ExitInfoRecord& caller_;
  const std::string& dialNumber_;
  LogState state_;
  std::string problem_;  // why the first line was lost
  int lostLines_ = 0;
};

}  // namespace logging
