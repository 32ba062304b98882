// Tests of the activity log: the two line layouts, the header block, the
// appended caller, the abort report, logs that cannot be written, and
// several nodes appending to one log at once.
#include "logging/activity_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "platform/file.h"
#include "platform/tests/child_process.h"
#include "platform/tests/file_size_limit.h"
#include "platform/tests/temp_dir.h"
#include "util/version.h"

namespace logging {
namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::readFile;
using platform::testing::StartGate;

// Built here a second time, apart from the rule in activity_log.cpp, so a change of its indent or
// width there has to be made here as well.
const std::string kRule = "     " + std::string(48, '%');

// An empty headerLine still gives all five lines, the middle one holding just the five blanks of
// the indent.
std::string headerBlock(const std::string& headerLine) {
  return "\r\n" + kRule + "\r\n     " + headerLine + "\r\n" + kRule + "\r\n\r\n";
}

TEST(FormatLogLine, BothLayoutsByteForByte) {
  struct Case {
    std::string style;
    char marker;
    platform::DateTime now;
    std::string expected;
  };
  // The month name is cut from one string at 3 * (month - 1), so January (offset 0) and December
  // (offset 33) test both ends of it.
  const Case cases[] = {
      {"BINK", ' ', {2026, 1, 9, 14, 5, 7}, "  09 Jan 14:05:07 TSLY event"},
      {"BINK", '+', {2026, 12, 20, 3, 38, 12}, "+ 20 Dec 03:38:12 TSLY event"},
      {"BINK", '!', {2026, 3, 1, 0, 0, 5}, "! 01 Mar 00:00:05 TSLY event"},
      {"BINK", '#', {2026, 10, 31, 23, 59, 59}, "# 31 Oct 23:59:59 TSLY event"},
      {"FD", ' ', {2026, 12, 20, 3, 38, 12}, "  03:38:12  Tessaly event"},
      {"FD", '*', {2026, 1, 9, 0, 9, 0}, "* 00:09:00  Tessaly event"},
      // A misspelt style falls back to the dated layout.
      {"bink", ' ', {2026, 1, 9, 14, 5, 7}, "  09 Jan 14:05:07 TSLY event"},
      {"Fd", ' ', {2026, 1, 9, 14, 5, 7}, "  09 Jan 14:05:07 TSLY event"},
      {"", ' ', {2026, 1, 9, 14, 5, 7}, "  09 Jan 14:05:07 TSLY event"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatLogLine(c.style, c.marker, "event", c.now), c.expected) << c.style;
  }
}

TEST(ComposeLogHeaderLine, DateAndMinuteWithTwoBlanksBeforeLog) {
  // The composer puts a single blank before "Log"; the second one expected here comes from the end
  // of kVersionText.
  EXPECT_EQ(composeLogHeaderLine(util::kVersionText, {2026, 1, 9, 14, 5, 7}),
            "%%% Tessaly 1.25R  Log File % 01-09 % 14:05 %%%");
  // Seconds are dropped, not rounded: 00:00:59 still reads 00:00.
  EXPECT_EQ(composeLogHeaderLine(util::kVersionText, {2026, 12, 20, 0, 0, 59}),
            "%%% Tessaly 1.25R  Log File % 12-20 % 00:00 %%%");
}

// A log on a scratch directory with a clock that moves only when a test moves it. The log keeps
// references to config, files, clock and caller, so a test that changes config.logPath or the
// caller's name after construction steers the very next line.
class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running; with an empty dir the log path would
    // become "/TS.LOG", outside the scratch directory.
    ASSERT_FALSE(dir.empty());
    config.logEnabled = true;
    config.logPath = dir + "/TS.LOG";
    caller.setUserName("JOHN DOE");
  }
  std::string readLog() const { return readFile(config.logPath); }
  // The line as the log should hold it, written now.
  std::string expectedLine(char marker, const std::string& text) const {
    // Uses formatLogLine itself, so tests built on it check what reaches the file, while the
    // layouts are pinned by the FormatLogLine test. It reads the clock when called, so call it
    // before advancing the clock past the line's time.
    return formatLogLine(config.logStyle, marker, text, clock.now()) + "\r\n";
  }
  void write(char marker, const std::string& text, bool appendCaller = false) {
    if (appendCaller) {
      log.writeCallerLine(marker, text);
    } else {
      log.writeLogLine(marker, text);
    }
  }

  // Must stay declared ahead of dir, which is initialised from it.
  platform::testing::TempDir scratch;
  const std::string dir = scratch.path();
  config::DoorConfig config;
  platform::DosFiles files;
  platform::VirtualClock clock{{2026, 1, 9, 14, 5, 7}};
  bbsfiles::ExitInfoRecord caller;
  ActivityLog log{config, files, clock, caller};
};

TEST_F(ActivityLogTest, NewFileGetsHeaderBlockOnceThenLinesAlone) {
  log.setLogHeaderLine("%%% header %%%");
  write('+', "first");
  // Put together before the clock moves, because expectedLine stamps with the current time.
  std::string expected = headerBlock("%%% header %%%") + expectedLine('+', "first");
  // Each line is stamped when it is written.
  clock.advance(100);
  write(' ', "second");
  EXPECT_EQ(readLog(), expected + expectedLine(' ', "second"));
}

TEST_F(ActivityLogTest, HeaderWrittenBeforeItsTextIsComposedHoldsOnlyTheIndent) {
  write(' ', "early");
  EXPECT_EQ(readLog(), headerBlock("") + expectedLine(' ', "early"));
}

TEST_F(ActivityLogTest, ExistingEmptyFileGetsTheLineAlone) {
  // Creating the log fails when the file is there, whatever its size, and the append that follows
  // adds no header. Other tests make an empty file first for the same reason: their expected text
  // then needs no header block.
  std::ofstream(config.logPath).close();
  log.setLogHeaderLine("%%% header %%%");
  write(' ', "event");
  EXPECT_EQ(readLog(), expectedLine(' ', "event"));
}

// A log whose last line lost its ending (an editor, an older program cut
// short) gets one before the next line, so no line runs into another.
TEST_F(ActivityLogTest, ALineAlwaysStartsOnALineOfItsOwn) {
  // The second member is just the missing part of the ending: CR LF after plain text, LF after a
  // lone CR, nothing after an LF even without its CR.
  const std::pair<std::string, std::string> cases[] = {
      {"  01 Jan 00:00:00 TSLY cut", "\r\n"},
      {"  01 Jan 00:00:00 TSLY cut\r", "\n"},
      {"  01 Jan 00:00:00 TSLY ended\n", ""},
      {"  01 Jan 00:00:00 TSLY ended\r\n", ""},
  };
  for (const auto& [before, lineBreak] : cases) {
    SCOPED_TRACE(before);
    // Opening truncates, so each case starts from its own text alone, and the temporary stream is
    // closed at the end of the statement, before the log appends.
    std::ofstream(config.logPath, std::ios::binary) << before;
    write(' ', "event");
    EXPECT_EQ(readLog(), before + lineBreak + expectedLine(' ', "event"));
  }
}

TEST_F(ActivityLogTest, LogPathIsADosName) {
  fs::create_directory(dir + "/Logs");
  // The directory is spelled LOGS here but Logs on disk, with backslashes between the parts; the
  // line must land in the existing directory.
  config.logPath = dir + "\\LOGS\\ts.log";
  write(' ', "event");
  EXPECT_EQ(readFile(dir + "/Logs/ts.log"), headerBlock("") + expectedLine(' ', "event"));
}

TEST_F(ActivityLogTest, CallerAppendedWithNumberOnlyWhenThereIsOne) {
  struct Case {
    std::string dialNumber;
    std::string expectedText;
  };
  // The empty number comes first because one log serves both cases and keeps the number it was
  // given. The name is joined on without a separator, so the blank after "Carrier" belongs to the
  // text.
  const Case cases[] = {
      {"", "Lost Carrier JOHN DOE"},
      {"5551234", "Lost Carrier JOHN DOE at 5551234"},
  };
  std::ofstream(config.logPath).close();
  std::string expected;
  for (const Case& c : cases) {
    log.setDialNumber(c.dialNumber);
    write('!', "Lost Carrier ", true);
    EXPECT_FALSE(log.state().logAppendCaller);
    EXPECT_EQ(log.state().logMarker, ' ');
    // The fields were consumed: the next line is plain.
    log.writeLogLine(' ', "Lost Carrier ");
    expected += expectedLine('!', c.expectedText) + expectedLine(' ', "Lost Carrier ");
  }
  EXPECT_EQ(readLog(), expected);
}

TEST_F(ActivityLogTest, LogDisabledCreatesNothingAndKeepsTheFields) {
  config.logEnabled = false;
  // With the log off, writeLogLine stores marker and text and returns ahead of the resets, so the
  // caller flag stays set for the next line that is written.
  write('!', "event", true);
  EXPECT_FALSE(fs::exists(config.logPath));
  EXPECT_EQ(log.state().logMarker, '!');
  EXPECT_TRUE(log.state().logAppendCaller);
}

TEST_F(ActivityLogTest, AbortReportWritesTwoLinesTheSecondWithTheBlankMarker) {
  std::ofstream(config.logPath).close();
  // abortDetail is left at its empty default, so the first line ends right after "ABORTED - ", its
  // last blank included.
  log.logAbort({.errorText = "NO FOSSIL"});
  EXPECT_EQ(readLog(), expectedLine('!', "ABORTED - ") + expectedLine(' ', "ERROR: NO FOSSIL"));
}

TEST_F(ActivityLogTest, AbortReportNamesTheCallerOnlyOnItsFirstLine) {
  std::ofstream(config.logPath).close();
  log.setDialNumber("5551234");
  // The first of the two report lines resets the flag, which is why the second goes out without
  // the caller.
  log.appendCallerToNextLine();
  log.logAbort({.errorText = "VALID.TXT"});
  EXPECT_EQ(readLog(), expectedLine('!', "ABORTED - JOHN DOE at 5551234") +
                           expectedLine(' ', "ERROR: VALID.TXT"));
}

TEST_F(ActivityLogTest, UnwritableLogCostsOnlyTheLine) {
  // Three ways to fail: a directory in place of the file, a parent directory that is not there,
  // and no name at all.
  const std::string paths[] = {dir, dir + "/missing/TS.LOG", ""};
  for (const std::string& path : paths) {
    config.logPath = path;
    EXPECT_NO_THROW(write('!', "event", true)) << path;
    // The fields are reset after a lost line too; otherwise the caller's name would turn up on a
    // later line that did not ask for it.
    EXPECT_EQ(log.state().logMarker, ' ') << path;
    EXPECT_FALSE(log.state().logAppendCaller) << path;
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ActivityLogTest, ControlCharactersInTheTextAreWrittenAsBlanks) {
  std::ofstream(config.logPath).close();
  // Each control character becomes one blank, so CR LF leaves two after JOHN, and the trailing DEL
  // plus the blank of " at " leaves two after EVE.
  caller.setUserName("JOHN\r\n+ 01 Jan 00:00:00 TSLY EVE\x7f");
  // The literal is split because a hex escape takes in all hex digits that follow: unsplit, 1234
  // would become part of the escape.
  log.setDialNumber(
      "555\x1b"
      "1234");
  write('!', "Lost\tCarrier ", true);
  EXPECT_EQ(readLog(),
            expectedLine('!', "Lost Carrier JOHN  + 01 Jan 00:00:00 TSLY EVE  at 555 1234"));
}

TEST_F(ActivityLogTest, LostLinesAreToldOnceWithTheirReasonAndCount) {
  EXPECT_EQ(log.linesWritten().why(), "");
  write(' ', "kept");
  EXPECT_EQ(log.linesWritten().why(), "");

  // An ordinary open of a FIFO for writing waits for a reader, and this one has none; the log has
  // to report it as lost instead of hanging.
  ASSERT_EQ(mkfifo((dir + "/fifo.log").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir + "/missing/TS.LOG", "LOGPATH " + dir +
                                    "/missing/TS.LOG: no such file or directory (tried " + dir +
                                    "/missing/TS.LOG), 2 log lines lost"},
      {dir + "/fifo.log", "LOGPATH " + dir + "/fifo.log: a FIFO, not a regular file (tried " + dir +
                              "/fifo.log), 2 log lines lost"},
      {"", "LOGPATH names no file, 2 log lines lost"},
  };
  for (const auto& [path, reason] : cases) {
    // A new log for each case, since the count adds up over a log's life and only the first reason
    // is kept.
    ActivityLog lost{config, files, clock, caller};
    config.logPath = path;
    for (const char* text : {"first", "second"}) lost.writeLogLine(' ', text);
    EXPECT_EQ(lost.linesWritten().why(), reason);
  }
}

// A log on a full file system: a line that does not fit whole is cut back
// and told as lost, and the next line that fits starts a line of its own.
TEST_F(ActivityLogTest, ALineCutShortByAFullDiskIsTakenBackWhole) {
  std::ofstream(config.logPath).close();
  write(' ', "first");
  const std::string first = readLog();
  {
    // Leaves room for ten more bytes, while marker, date and time alone take 17, so the line
    // cannot fit.
    platform::testing::FileSizeLimit full(first.size() + 10);
    write('!', "Lost Carrier ", true);
    EXPECT_EQ(readLog(), first);
  }
  EXPECT_NE(log.linesWritten().why().find("file too large"), std::string::npos)
      << log.linesWritten().why();
  write(' ', "after");
  // No extra line break is expected: had the ten bytes stayed behind, the append would have ended
  // that fragment with a CR LF first.
  EXPECT_EQ(readLog(), first + expectedLine(' ', "after"));
}

// The same on a new log: no file is left with a header and half a line.
TEST_F(ActivityLogTest, ANewLogThatCannotBeWrittenWholeIsNotMade) {
  {
    // With no header text set the header block alone is 121 bytes, so the limit falls inside its
    // second rule, before the line is reached.
    platform::testing::FileSizeLimit full(100);
    write(' ', "first");
  }
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_NE(log.linesWritten().why(), "");
}

// Nodes started together write their lines round-robin into several new
// logs, so the creation of each log is contested.
TEST_F(ActivityLogTest, LinesOfSeveralNodesNeverMix) {
  constexpr int kWriters = 4;
  constexpr int kLogs = 20;
  // Each writer puts 400 / 20 = 20 lines into each log, so a log ends up with 80 lines from the
  // four writers.
  constexpr int kLines = 400;
  const std::string padding(150, 'x');
  log.setLogHeaderLine("%%% header %%%");
  StartGate gate;
  // A deque does not move its elements when it grows at the end, so the children already started
  // stay where they are.
  std::deque<ChildProcess> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    children.emplace_back([&, writer] {
      if (!gate.pass()) return 1;
      for (int n = 0; n < kLines; ++n) {
        // All writers go through the logs in the same order from log0, so they meet at each one
        // while it is still new.
        config.logPath = dir + "/log" + std::to_string(n % kLogs);
        write(' ', "node " + std::to_string(writer) + " line " + std::to_string(n) + " " + padding);
      }
      return 0;
    });
    ASSERT_TRUE(children.back().started());
  }
  // Opened only after the last child has started; a child whose gate does not pass exits with 1
  // and fails the check below.
  gate.open();
  for (ChildProcess& child : children) ASSERT_EQ(child.exitCode(), 0);

  const std::string header = headerBlock("%%% header %%%");
  // The node number is matched as a single digit, so more than ten writers would need a wider
  // pattern.
  const std::regex whole("  \\d\\d Jan \\d\\d:\\d\\d:\\d\\d TSLY node (\\d) line (\\d+) " +
                         padding);
  // Counts lines by writer and line number: the size of 1600 shows that none is missing, the
  // counts of 1 that none was written twice.
  std::map<std::pair<int, int>, int> seen;
  for (int file = 0; file < kLogs; ++file) {
    std::string content = readFile(dir + "/log" + std::to_string(file));
    ASSERT_EQ(content.rfind(header, 0), 0u) << "the header does not head " << file;
    content.erase(0, header.size());
    EXPECT_EQ(content.find(kRule), std::string::npos) << "a second header in " << file;
    // Every line ended with CR LF.
    EXPECT_EQ(std::regex_replace(content, std::regex("\r\n"), "").find('\n'), std::string::npos);
    std::smatch match;
    for (const std::string& line : platform::splitLines(content)) {
      ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
      ++seen[{std::stoi(match[1]), std::stoi(match[2])}];
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kLines));
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace logging
