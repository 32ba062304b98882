// The standard set-up of a whole visit: a configuration with the usual
// settings, a caller at 2400 bits/s, the goodbye files, and the caller's
// answers along the way.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbsfiles/exit_info.h"
#include "platform/file.h"
#include "sim/visit.h"

namespace visit_fixture {

using sim::CallerStep;
using sim::DialOutcome;

inline const std::vector<std::string> kBaseConfig = {
    "SYSOPNAME Sam Sysop",
    "SYSNAME1 The Board",
    "SYSNAME2 Somewhere BBS",
    "LOGPATH tessaly.log",
    "USERDIR phone.dir",
    "BADNUMBER bad.num",
    "MAXATTEMPTS 3",
    "MODEMTIMEOUT 30",
    "USERTIMEOUT 60",
    "MODEMRESET NOATZ",
    "MODEMINIT ATZ|",
    "SLOWMODEM OFF",
    "DIALPREFIX ATDT",
    "AREACODE 555",
    "QUICKPHONE DATAPHONE",
    "VALIDGOODBYE valid.txt",
    "INVALIDGOODBYE invalid.txt",
    "LDGOODBYE ld.txt",
    "YOURCITYST Springfield",
    "SECLEVEL 50",
    "TIMELIMIT 120",
    "AFLAG X-NNNNNN",
};

inline const CallerStep kPickFirst{"Select a Phone Number or Option: <1,A,E>: ", "1\r"};
inline const CallerStep kLocalCall{"? <Y/N>", "N\r"};
inline const CallerStep kReady{"When you are ready to start, Press <ENTER>.", "\r"};
inline const CallerStep kPassword{"Please enter your password carefully: ", "secret\r"};
inline const CallerStep kWrongPassword{"Please enter your password carefully: ", "guess\r"};

// The sysop at the keyboard as a local caller (speed 0), to a verified end.
inline const std::vector<sim::SysopStep> kLocalCallerVerifies = {
    {"Option: <1,A,E>: ", {'1', 0x1C0D}},
    {"<Y/N>", {'N', 0x1C0D}},
    {"Press <ENTER>.", {0x1C0D}},
    {"password carefully: ", {'S', 'E', 'C', 'R', 'E', 'T', 0x1C0D}}};

// A visit in which the caller types a new number at the menu ("E"), then
// goes on to a verified end.
inline std::vector<CallerStep> typingANewNumber(const std::string& number) {
  return {{"Option: <1,A,E>: ", "e\r"},
          {"Enter New Phone Number: ", number + "\r"},
          {"Is this correct? ", "y\r"},
          kLocalCall,
          kReady,
          kPassword};
}

// How often part stands in text.
inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class VisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    visit.writeConfig(kBaseConfig);
    visit.writeCaller(caller);
    visit.writeFile("valid.txt", "Welcome aboard!\r\n");
    visit.writeFile("invalid.txt", "Sorry.\r\n");
    visit.writeFile("ld.txt", "No long distance.\r\n");
  }
  void withConfig(std::vector<std::string> extra) {
    std::vector<std::string> lines = kBaseConfig;
    lines.insert(lines.end(), extra.begin(), extra.end());
    visit.writeConfig(lines);
  }
  int run(std::vector<CallerStep> script, std::vector<DialOutcome> dials = {}) {
    visit.world.modem.setCallerScript(std::move(script));
    visit.world.modem.setDialOutcomes(std::move(dials));
    return visit.run();
  }
  bbsfiles::ExitInfoRecord recordOnDisk() {
    bbsfiles::ExitInfoRecord record;
    platform::File file;
    EXPECT_TRUE(file.open(visit.dir() + "/exitinfo.bbs", platform::File::Mode::Read));
    EXPECT_TRUE(bbsfiles::readExitInfo(file, record));
    return record;
  }
  const std::string& seen() { return visit.world.modem.transcript(); }
  // The caller sits at the console: no call is up on the line.
  void callFromTheConsole() {
    caller.baudRate = 0;
    visit.writeCaller(caller);
    visit.world.modem.setOnline(false);
  }
  // Runs another visit of this caller, who answers as a verified caller
  // does, with the usual settings and extra lines; the files it needs
  // beyond them are the test's to write. Returns its ERRORLEVEL.
  int runOther(sim::Visit& other, const std::vector<std::string>& extra) {
    std::vector<std::string> lines = kBaseConfig;
    lines.insert(lines.end(), extra.begin(), extra.end());
    other.writeConfig(lines);
    other.writeCaller(caller);
    other.writeFile("valid.txt", "Welcome aboard!\r\n");
    other.world.modem.setCallerScript({kPickFirst, kLocalCall, kReady, kPassword});
    other.world.modem.setDialOutcomes({DialOutcome::Connect});
    return other.run();
  }

  sim::Visit visit;
  sim::CallerFields caller;
};

}  // namespace visit_fixture
