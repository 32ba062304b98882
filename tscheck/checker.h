// The checks behind checkConfig, one object per file checked. The line
// checks run while the door's reader takes the lines in; the checks of
// the settings, the files and the port run on what it read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/phone_numbers.h"
#include "config/door_config.h"
#include "config/keywords.h"
#include "platform/dos_files.h"
#include "tscheck/config_check.h"

namespace tscheck {

// One line that gave a keyword its value.
struct Occurrence {
  int line;
  std::string value;
};

class Checker {
 public:
  Checker(const platform::Environment& environment, const PortProbe& probe,
          const ModemProbe& modemProbe = {});
  std::vector<Report> run(std::string_view text);

 private:
  // checker.cpp: the lines and their keywords.
  void readLines(std::string_view text);
  void checkKeyword(int line, const std::string& word, bool tabFollows);
  // values.cpp: what each value reads as.
  void checkValue(int line, const config::Keyword& keyword, const std::string& value);
  // True when the door refuses the value, or it holds a NUL byte; each
  // reports it.
  bool checkRefused(int line, const std::string& key, const std::string& value);
  bool checkNulByte(int line, const config::Keyword& keyword, const std::string& value);
  void checkMeaningfulWords(int line, const config::Keyword& keyword, const std::string& value);
  void checkNumber(int line, const config::Keyword& keyword, const std::string& value);
  void checkEmptyNumber(int line, const std::string& key, const std::string& value);
  void checkTimeOfDay(int line, const std::string& key, const std::string& value);
  void checkFileNameEnds(int line, const std::string& key, const std::string& value);
  void checkFlagPattern(int line, const std::string& key, const std::string& value);
  // settings.cpp: the settings as the door holds them after reading.
  void checkRepeats();
  void checkRequired();
  void checkLongDistanceWindow();
  void checkMenu();
  // files.cpp: the files and folders the settings name.
  void checkFiles();
  void checkCallerRecord();
  void checkRecordLayout(int line, const std::string& what, const std::string& path);
  bool checkDrive(int line, const std::string& key, const std::string& name);
  void noteDrive(int line, const std::string& key, const std::string& name);
  void checkReadable(const std::string& key, const std::string& name, std::string_view without);
  void checkWritable(const std::string& key, const std::string& name);
  // numbers.cpp: the numbers the files and settings lead to.
  void checkDialPlan();
  void checkNorthAmericanAreaCodes();
  void checkTenDigitDialling();
  void checkAreaCodeKnown(const Occurrence& areaCode);
  void checkRegion();
  void checkCountryPrefixes();
  void checkLocalDialling();
  void checkNeverDial();
  void checkPlanValue(const std::string& key, const Occurrence& given, const char* withoutDigits);
  void checkBadNumberEntries();
  // modem_strings.cpp: what MODEMRESET and MODEMINIT set the modem to.
  void checkModemStrings();
  // port.cpp: the serial line behind PORT.
  void checkPort();
  void checkLineLeftAlone(int line, const std::string& com, const PortOutcome& outcome);
  // modem_check.cpp: --modem, what the modem answered.
  // The rate the door sets before it resets the modem, told.
  std::uint32_t modemRate(int line, const std::string& com, const platform::PortSetting& setting);
  void checkModem(int line, const std::string& com, const ModemTalk& talk);
  // numericAsSet: the modem strings leave the modem answering in digits.
  void reportAnswers(int line, const std::string& com, const ModemTalk& talk, bool numericAsSet);
  void reportListing(int line, const std::string& com, const Exchange& listing, bool numericAsSet);

  void report(int line, Severity severity, std::string text);
  bool given(const std::string& key) const;
  // The line of the keyword's last occurrence, 0 without one.
  int lastLine(const std::string& key) const;
  const std::vector<Occurrence>& occurrences(const std::string& key) const;

  platform::Environment environment_;
  platform::DosFiles files_;
  const PortProbe& probe_;
  ModemProbe modemProbe_;  // empty: the modem is left alone
  // The caller's speed in the record read; none without one.
  std::optional<std::uint16_t> callerSpeed_;
  std::string modemRate_;  // as told, "2400 bit/s"
  config::DoorConfig config_;
  // The dial plan of the configuration, made once it is read and the
  // country's plan taken, as the door makes it.
  bbsfiles::NumberPlan plan_;
  std::map<std::string, std::vector<Occurrence>> given_;
  // The EXITINFO.BBS each flag line reads: its line and the file name.
  std::vector<Occurrence> flagReads_;
  std::vector<Report> reports_;
};

// Text helpers shared by the checks.
std::string quoted(std::string_view text);  // in double quotes, a tab shown as <TAB>
// Without the blanks (or the other characters given) at either end.
std::string trimmedBlanks(std::string_view text, std::string_view blanks = " ");
// Blanks and tabs: a tab belongs to a value as a blank does.
constexpr std::string_view kBlanksAndTabs = " \t";

}  // namespace tscheck
