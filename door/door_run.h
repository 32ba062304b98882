// One caller's run of the door: start-up, the main flow through the four
// validation steps, the sysop's hot keys, and every way the run ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/exit_info.h"
#include "bbsfiles/phone_directory.h"
#include "bbsfiles/phone_numbers.h"
#include "config/door_config.h"
#include "door/hot_keys.h"
#include "logging/activity_log.h"
#include "modem/fossil_port.h"
#include "modem/modem.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "term/caller_io.h"
#include "term/local_screen.h"

namespace door {

// The run's own state; the output, input and log fields live with the
// subsystems that own them.
// Whether the caller's number is dialled with the long-distance "1": the
// caller's answer to the question, or what the number tells.
enum class DialOne : char { Unanswered = 0, Yes = 'Y', No = 'N' };

struct DoorState {
  std::string configPath;
  std::string comspecPath;
  std::uint16_t lineSettingCode = 0;
  std::string expectedPassword;
  std::vector<std::string> offeredNumbers;
  std::string chosenNumber;  // canonical, set by the screening
  std::string dialNumber;
  DialOne needsDialOne = DialOne::Unanswered;
  int attemptCount = 0;
  bool connected = false;
  bbsfiles::PhoneDirRecord phoneDirRecord;
  bbsfiles::PhoneDirectory phoneDirectory;
};

class DoorRun {
 public:
  explicit DoorRun(platform::Platform& platform);
  // Serves one caller; returns the ERRORLEVEL the run ended with.
  int run(std::string_view commandTail);

  const DoorState& state() const { return state_; }
  const config::DoorConfig& config() const { return config_; }
  // What the sysop must mend, a line each, for standard error once the
  // terminal is given back: a file that stopped the run (what names it,
  // the Linux path tried, the system's error text), a missing SYSOPNAME,
  // log lines that could not be written.
  std::vector<std::string> reasons() const;

 private:
  // Start-up and the main flow (door_run.cpp).
  void startUp(std::string_view commandTail);
  void readCommandLine(std::string_view commandTail);
  void readConfig();
  [[noreturn]] void refuseConfigValue(const std::string& refusal);
  void refuseNulInFileNames();
  void checkSysopName();
  void openPort();
  void mainFlow();
  void greetCaller();
  void resolveOfferedNumbers();
  void loadCallerRecord(const std::string& name);
  void checkCallerRecord();
  bool callerRecordWillBeWritten() const;
  void saveCallerRecord();
  // Serves the hot keys the sysop pressed since the last step.
  void serveHotKeys() { hotKeys_.betweenSteps(); }

  // The open check and the abort report (aborts.cpp). label is what
  // names the file for the sysop: its keyword in the configuration.
  platform::File openOrAbort(std::string_view label, const std::string& name);
  [[noreturn]] void abortUnopened(std::string_view label, const std::string& name,
                                  const std::string& problem);
  void reportAbort(const logging::AbortReason& reason);
  void showTextFile(std::string_view label, const std::string& name);
  std::string readTextFile(std::string_view label, const std::string& name);
  void showText(const std::string& text);

  // The validation steps (selection.cpp, screening.cpp, call_back.cpp,
  // verification.cpp).
  // The chosen number as the menu judged it: callable, in its canonical
  // form, which the screening takes.
  bbsfiles::ChosenNumber selectPhoneNumber();
  char askMenu();
  std::optional<bbsfiles::ChosenNumber> takeChoice(char choice);
  std::optional<bbsfiles::ChosenNumber> editPhoneNumber();
  bbsfiles::ChosenNumber judgedNumber(const std::string& number) const;
  void logRefusal(const bbsfiles::ChosenNumber& judged);
  void logNumberRefused(const std::string& dialled, const std::string& why);
  void screenChosenNumber(const bbsfiles::ChosenNumber& chosen);
  // The number to dial, which the log's lines that name the caller give.
  void setDialNumber(const std::string& number);
  void refuseKnownLine();
  void askLongDistance();
  [[noreturn]] void endAsDuplicate();
  void refuseBadNumber();
  void checkLongDistanceWindow();
  void callBack();
  void prepareDialNumber();
  void refuseNeverDialled();
  void refuseLongDistance();
  void resetLine();
  // Hangs up; a call whose carrier stays on ends the run without a call-back.
  void hangUpOrRefuse();
  [[noreturn]] void refuseCallBack();
  void dialAttempts();
  void incomingCallFails();
  [[noreturn]] void voiceLockout();
  void verifyCaller();
  bool askPassword();
  void upgradeCaller();
  void updateCallerRecord();
  void storeNumber();
  void notePartialRecord(std::size_t bytes);

  // The sysop's hot keys (sysop_keys.cpp).
  void bindHotKeys();
  void chatHotKey();
  void chatLoop();
  void dosShellHotKey();
  [[noreturn]] void twitHotKey();

  platform::Platform& platform_;
  config::DoorConfig config_;
  // The dial plan config_ describes, built once it is read.
  bbsfiles::NumberPlan plan_;
  bbsfiles::ExitInfoRecord record_;
  DoorState state_;
  HotKeys hotKeys_;
  logging::ActivityLog log_;
  modem::FossilPort port_;
  term::CallerIo io_;
  term::LocalScreen screen_;
  modem::Modem modem_;
  std::vector<std::string> reasons_;
};

}  // namespace door
