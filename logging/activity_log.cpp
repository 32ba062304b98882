// The activity log: line layouts, the header block of a new file, and the
// append that several nodes may make to one log at the same time.
#include "logging/activity_log.h"

#include <string_view>

#include "config/words.h"
#include "platform/date_text.h"
#include "platform/file.h"
#include "platform/outcome.h"
#include "util/characters.h"

namespace logging {
namespace {

using platform::timeOfDay;
using platform::twoDigits;

std::string headerBlock(const std::string& headerLine) {
  const std::string indent(5, ' ');
  const std::string rule = indent + std::string(48, '%');
  std::string block;
  for (const std::string& line : {std::string(), rule, indent + headerLine, rule, std::string()}) {
    block += line;
    block += util::kCRLF;
  }
  return block;
}

// Appends one line, headed by the header block when this append creates
// the file, and on a line of its own when the log's last line lacks its
// ending (an editor, a cut write). The lock keeps the lines of nodes
// sharing the log whole; a log that cannot be opened or written loses the
// line and nothing else, and a line that does not fit whole is taken back,
// so the log never holds part of one nor a new log part of its header.
platform::Outcome appendToLog(const std::string& path, const std::string& headerLine,
                              const std::string& line) {
  platform::File file;
  const platform::Outcome created = file.createWith(path, headerBlock(headerLine) + line);
  if (created) return created;
  if (platform::Outcome opened = file.open(path, platform::File::Mode::Append); !opened) {
    return file.notFound() ? created : opened;
  }
  file.lock();
  platform::Outcome written = file.append(std::string(file.lineBreakBeforeAppend()) + line);
  file.unlock();
  return written;
}

std::string withoutControlCharacters(std::string text) {
  for (char& ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code < 32 || code == 127) ch = ' ';
  }
  return text;
}

}  // namespace

std::string composeLogHeaderLine(std::string_view versionText, const platform::DateTime& now) {
  return "%%% Tessaly " + std::string(versionText) + " Log File % " + twoDigits(now.month) + "-" +
         twoDigits(now.day) + " % " + twoDigits(now.hour) + ":" + twoDigits(now.minute) + " %%%";
}

// Any style other than exactly "FD" gets the BINK layout, so a misspelt
// LOGSTYLE still gives dated lines.
std::string formatLogLine(const std::string& logStyle, char marker, const std::string& text,
                          const platform::DateTime& now) {
  std::string line(1, marker);
  if (logStyle == config::words::kFd) return line + " " + timeOfDay(now) + "  Tessaly " + text;
  std::string_view month = platform::kMonthNames.substr(3 * (now.month - 1), 3);
  return line + " " + twoDigits(now.day) + " " + std::string(month) + " " + timeOfDay(now) +
         " TSLY " + text;
}

ActivityLog::ActivityLog(const config::DoorConfig& config, const platform::DosFiles& files,
                         const platform::Clock& clock, const bbsfiles::ExitInfoRecord& caller)
    : config_(config), files_(files), clock_(clock), caller_(caller) {}

// With the log off the fields keep what the line would have used.
void ActivityLog::writeLogLine(char marker, std::string_view text) {
  state_.logMarker = marker;
  state_.logText = text;
  if (!config_.logEnabled) return;
  std::string line = state_.logText;
  if (state_.logAppendCaller) {
    line += caller_.userName();
    if (!dialNumber_.empty()) line += " at " + dialNumber_;
  }
  append(formatLogLine(config_.logStyle, marker, withoutControlCharacters(line), clock_.now()));
  state_.logAppendCaller = false;
  state_.logMarker = ' ';
}

// An empty LOGPATH names no file: the line is lost like any unwritable one.
void ActivityLog::append(const std::string& line) {
  const platform::Outcome written =
      config_.logPath.empty()
          ? platform::Outcome::failed("no file name")
          : appendToLog(files_.resolve(config_.logPath), state_.logHeaderLine, line + util::kCRLF);
  if (!written && lostLines_++ == 0) problem_ = written.why();
}

void ActivityLog::writeCallerLine(char marker, std::string_view text) {
  appendCallerToNextLine();
  writeLogLine(marker, text);
}

platform::Outcome ActivityLog::linesWritten() const {
  if (lostLines_ == 0) return {};
  return platform::Outcome::failed(files_.describeProblem("LOGPATH", config_.logPath, problem_) +
                                   ", " + std::to_string(lostLines_) +
                                   (lostLines_ == 1 ? " log line" : " log lines") + " lost");
}

void ActivityLog::logAbort(const AbortReason& reason) {
  state_.abortDetail = reason.abortDetail;
  state_.errorText = reason.errorText;
  writeLogLine('!', "ABORTED - " + reason.abortDetail);
  writeLogLine(' ', "ERROR: " + reason.errorText);
}

}  // namespace logging
