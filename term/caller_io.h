// Output to the local screen and the caller, and line input from both,
// with the carrier and the caller's time limit watched while waiting.
// CallerIo is written in caller_io_output.cpp (the output), in
// caller_io_input.cpp (the keys and lines read, the run's end) and in
// caller_io_call_watch.cpp (the watch on the call around caller text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bbsfiles/exit_info.h"
#include "config/door_config.h"
#include "logging/activity_log.h"
#include "modem/fossil_port.h"
#include "platform/platform.h"
#include "util/step_hook.h"

namespace term {

// Text that came from the caller (a typed entry, a field of the caller
// record) inside a line of dialogue: on the line it never makes three "+"
// in a row, the modem's escape.
struct FromCaller {
  std::string_view text;
};

class CallerIo {
 public:
  static constexpr std::size_t kMaxLine = 16;
  // A phone number typed under a dial plan: its international form with
  // the blanks callers write ("+33 1 23 45 67 89") fits.
  static constexpr std::size_t kMaxPlanNumber = 20;

  CallerIo(platform::Platform& platform, const config::DoorConfig& config,
           const bbsfiles::ExitInfoRecord& caller, modem::FossilPort& port,
           logging::ActivityLog& log, util::StepHook& hook);

  // The message being printed, composed whole before a print.
  std::string messageBuffer;
  // The values of passwordEcho: masked while the password is read, when
  // local output and echo show "*".
  static constexpr std::int16_t kEchoPlain = 0;
  static constexpr std::int16_t kEchoMasked = -1;
  std::int16_t passwordEcho = kEchoPlain;
  // The line read, upper-cased, ending with CR when Enter ended it.
  std::string inputLine;
  std::string lastKey;
  double inputStartTime = 0;  // clock seconds

  // messageBuffer to the local screen only, masked by passwordEcho.
  void printLocal();
  // messageBuffer to the local screen and the caller, never masked. The
  // caller gets it only when remote and the port is open, and only while
  // carrier is present: it is looked at first, and its loss ends the run.
  void printBoth();
  void printLocal(std::string_view text);
  void printBoth(std::string_view text);
  void printBoth(std::string_view before, FromCaller field, std::string_view after = {});
  // A line of dialogue: printBoth, then waitOutputDrained.
  void show(std::string_view text);
  void show(std::string_view before, FromCaller field, std::string_view after = {});
  // A burst for the caller only (a bell, the banner line, a chat key):
  // sent like printBoth's, text from the caller kept from forming the
  // escape.
  void sendToCaller(std::string_view text);
  void sendToCaller(FromCaller text);

  void waitOutputDrained() { port_.waitOutputDrained(); }
  // Throws away what came from the line, read ahead or not.
  void purgeInput();
  void releasePort() { port_.releasePort(); }

  // Reads one line into inputLine, which ends at Enter or by its length
  // after maxLength characters; ends the run on carrier loss (9) or
  // when the line takes longer than USERTIMEOUT (8). A local caller is
  // given all the time there is, unless no keyboard is attached (headless):
  // then nobody can answer, and USERTIMEOUT holds for them too.
  // Returns the line, which stays in inputLine.
  const std::string& readLine(std::size_t maxLength = kMaxLine);
  // The answer to a question: the first character of the line read, 0
  // when it is empty.
  char readAnswer();
  // One key taken the way readLine takes keys; the key is not kept.
  void waitForAnyKey();
  // Returns for a local caller or with carrier present; else ends the run.
  void checkCarrier();
  // The lost-carrier ending: the notice, the log line, the hang-up, 9.
  [[noreturn]] void endCarrierLost();
  // Takes every waiting local key; true with the last one in code.
  bool pollLocalKeyboard(std::uint8_t& code);
  // The next byte from the line, the ones read ahead first; false when
  // none is waiting.
  bool takeLineKey(std::uint8_t& key);
  void restartInputTimer();

  bool localCaller() const { return caller_.baudRate() == 0; }

 private:
  // The next key from the caller or the local keyboard, watching carrier
  // and time; fromLine tells which. An Enter from the line counts only
  // once it is plain that it is not the start of the modem's NO CARRIER.
  std::uint8_t nextKey(bool& fromLine);

  // The watch on the call around caller text (caller_io_call_watch.cpp).
  enum class Verdict { open, caller, modem };
  // The time the modem's NO CARRIER takes at the port's rate (the
  // caller's where the driver cannot tell it), with a margin for a network
  // serial server.
  double answerSeconds() const;
  platform::Instant momentAfter(double seconds) const;
  void readAhead();
  bool noCarrierAhead();
  bool numericResults();
  // The entry so far ends in the code the modem's numeric NO CARRIER
  // starts with.
  bool endsInCode();
  Verdict afterEnter();
  // Returns once what was sent has crossed and, for the modem's answer
  // time after (or until the caller's own bytes follow an Enter from the
  // line), carrier stayed and no NO CARRIER came; else ends the run as
  // for a lost carrier. An Enter after a "3" with numeric results, and an
  // entry the line filled up to a "3", is held until carrier detect can be
  // trusted. A CR may then go out.
  void confirmCallUp(bool afterEnter);
  static bool runsModemLine(std::uint8_t byte);
  // Notes a byte the line took.
  void sentToLine(std::uint8_t byte, bool fromCaller);
  // Text for the caller only, a CR in it once the call is confirmed.
  void sendToLine(std::string_view text, bool fromCaller);
  // After a lost carrier with caller text out: the modem's command line
  // is cleared, so that the next modem string is no part of it.
  void clearModemCommandLine();
  // Whether dialogue goes to the port at all.
  bool toLine() const { return !localCaller() && port_.isOpen(); }
  bool timeLimited() const { return !localCaller() || !platform_.keyboard.attached(); }
  // The first tick at which the line has taken USERTIMEOUT seconds.
  std::uint64_t inputDeadline() const;
  void echo(std::uint8_t key, bool fromLine);
  void writeConsole(std::uint8_t ch);
  // The run's end from inside a read: the log line, the hang-up (DTR
  // drop), the port released, then the ERRORLEVEL.
  [[noreturn]] void hangUpAndExit(char marker, const char* text, int errorLevel,
                                  bool carrierLost = false);

  platform::Platform& platform_;
  const config::DoorConfig& config_;
  const bbsfiles::ExitInfoRecord& caller_;
  modem::FossilPort& port_;
  logging::ActivityLog& log_;
  util::StepHook& hook_;
  // The part of messageBuffer that came from the caller.
  std::size_t callerFrom_ = 0, callerTo_ = 0;
  // Bytes from the line not yet taken as keys.
  std::string ahead_;
  // Caller text went to the line since the call was last confirmed, and
  // how many bytes the line took since.
  bool callerTextOut_ = false;
  std::size_t sentSinceConfirmed_ = 0;
  std::optional<bool> numeric_;  // the modem answers in numeric codes
};

}  // namespace term
