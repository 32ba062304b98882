#include "platform/console.h"
#include "term/caller_io.h"
#include "util/characters.h"

namespace term {

CallerIo::CallerIo(platform::Platform& platform, const config::DoorConfig& config,
                   const bbsfiles::ExitInfoRecord& caller, modem::FossilPort& port,
                   logging::ActivityLog& log, util::StepHook& hook)
    : platform_(platform), config_(config), caller_(caller), port_(port), log_(log), hook_(hook) {}

// The console of the "DIRECT" mode writes at the cursor inside the print
// region and takes CR and LF as the caller's terminal takes them (CR to
// the first column, LF down a row), so the sysop sees the lines the
// caller sees, in the order the door sent them. The other mode hands each
// character to the driver's screen write.
void CallerIo::writeConsole(std::uint8_t ch) {
  if (config_.direct()) {
    platform_.screen.teletype(ch);
  } else {
    port_.writeLocal(ch);
  }
}

void CallerIo::printLocal() {
  const bool backspaceOnly = messageBuffer.size() == 1 && messageBuffer[0] == util::kBs;
  for (char original : messageBuffer) {
    std::uint8_t ch = static_cast<std::uint8_t>(original);
    if (passwordEcho == kEchoMasked) ch = backspaceOnly ? util::kBs : '*';
    if (config_.direct() && ch == util::kBs) {
      platform::CursorPos at = platform_.screen.cursor();
      if (at.col > 1) {
        int col = 0, row = 0;
        platform::backspaceLocal(platform_.screen, col, row);
        platform_.screen.setCursor(at.row, at.col - 1);
      }
      continue;
    }
    writeConsole(ch);
  }
}

// A line without carrier is a modem in command mode: nothing of the
// dialogue may reach it, so carrier is looked at before the burst. A
// local caller has nobody on the line, and the idle modem gets nothing.
// The text starts where the cursor is: a step up a row first would write
// it over the line above, which the caller still sees.
void CallerIo::printBoth() {
  if (config_.direct()) platform_.screen.setCursorVisible(true);
  const bool remote = toLine();
  if (remote) checkCarrier();
  for (std::size_t i = 0; i < messageBuffer.size(); ++i) {
    auto ch = static_cast<std::uint8_t>(messageBuffer[i]);
    writeConsole(ch);
    if (!remote) continue;
    const bool fromCaller = i >= callerFrom_ && i < callerTo_;
    if (fromCaller && i == callerFrom_) {
      // Little of the caller's text is in flight beyond the wire: the
      // door's goes first.
      waitOutputDrained();
      checkCarrier();
    }
    if (runsModemLine(ch) && callerTextOut_) confirmCallUp(false);
    while (!(fromCaller ? port_.offerFromCaller(ch) : port_.offer(ch))) {
      checkCarrier();
      platform_.idler.idle();
    }
    sentToLine(ch, fromCaller);
  }
  callerFrom_ = callerTo_ = 0;
}

void CallerIo::printLocal(std::string_view text) {
  messageBuffer = text;
  printLocal();
}

void CallerIo::printBoth(std::string_view text) {
  messageBuffer = text;
  printBoth();
}

void CallerIo::printBoth(std::string_view before, FromCaller field, std::string_view after) {
  messageBuffer = before;
  messageBuffer += field.text;
  messageBuffer += after;
  callerFrom_ = before.size();
  callerTo_ = callerFrom_ + field.text.size();
  printBoth();
}

void CallerIo::show(std::string_view text) {
  printBoth(text);
  waitOutputDrained();
}

void CallerIo::show(std::string_view before, FromCaller field, std::string_view after) {
  printBoth(before, field, after);
  waitOutputDrained();
}

void CallerIo::sendToCaller(std::string_view text) {
  sendToLine(text, false);
}

void CallerIo::sendToCaller(FromCaller text) {
  sendToLine(text.text, true);
}

void CallerIo::sendToLine(std::string_view text, bool fromCaller) {
  if (!toLine()) return;
  checkCarrier();
  for (char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (runsModemLine(byte) && callerTextOut_) confirmCallUp(false);
    if (fromCaller) {
      port_.sendFromCaller(std::string_view(&ch, 1));
    } else {
      port_.sendRaw(std::string_view(&ch, 1));
    }
    sentToLine(byte, fromCaller);
  }
}

}  // namespace term
