// The activity log: one line for every decisive event, in the BINK or FD
// layout, a header block on a new file, and the caller's name and number
// appended where the event names the caller.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "bbsfiles/exit_info.h"
#include "config/door_config.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/outcome.h"

namespace logging {

// The log's fields as the last line left them: logMarker and
// logAppendCaller are reset after each line written.
struct LogState {
  char logMarker = ' ';
  std::string logText;
  bool logAppendCaller = false;
  std::string errorText;
  std::string abortDetail;
  std::string logHeaderLine;
};

// Why the door gives up, for the two lines of the abort report.
struct AbortReason {
  std::string abortDetail = {};  // after "ABORTED - "
  std::string errorText = {};    // after "ERROR: "
};

// "%%% Tessaly <version> Log File % MM-DD % HH:MM %%%".
std::string composeLogHeaderLine(std::string_view versionText, const platform::DateTime& now);

// The line text without its ending, for a style and a time.
std::string formatLogLine(const std::string& logStyle, char marker, const std::string& text,
                          const platform::DateTime& now);

class ActivityLog {
 public:
  // The caller's name is read when a line names the caller.
  ActivityLog(const config::DoorConfig& config, const platform::DosFiles& files,
              const platform::Clock& clock, const bbsfiles::ExitInfoRecord& caller);

  const LogState& state() const { return state_; }
  // The number a line that names the caller gives after " at ", once the
  // run has one.
  void setDialNumber(std::string number) { dialNumber_ = std::move(number); }
  // The text the header block of a new log holds.
  void setLogHeaderLine(std::string line) { state_.logHeaderLine = std::move(line); }
  // The next line written names the caller, an abort report's first line
  // among them.
  void appendCallerToNextLine() { state_.logAppendCaller = true; }
  // Writes one line with its marker and text; a line that cannot be
  // written is lost and nothing else happens. Control characters in the
  // text (a CR LF in a caller's name among them) are written as blanks,
  // so a line always stays one line.
  void writeLogLine(char marker, std::string_view text);
  // The same for a line that names the caller.
  void writeCallerLine(char marker, std::string_view text);
  // The two lines of the abort report: "ABORTED - " + abortDetail with
  // marker "!", then "ERROR: " + errorText.
  void logAbort(const AbortReason& reason);
  // For the sysop once the run is over: done when every line was written,
  // otherwise why lines were lost and how many.
  platform::Outcome linesWritten() const;

 private:
  // Appends the line with its ending; counts it as lost when it is not
  // written.
  void append(const std::string& line);

  const config::DoorConfig& config_;
  const platform::DosFiles& files_;
  const platform::Clock& clock_;
  const bbsfiles::ExitInfoRecord& caller_;
  std::string dialNumber_;
  LogState state_;
  std::string problem_;  // why the first line was lost
  int lostLines_ = 0;
};

}  // namespace logging
