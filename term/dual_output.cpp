#include "term/caller_io.h"
#include "util/console.h"
#include "util/constants.h"

namespace term {

CallerIo::CallerIo(platform::Platform& platform, const config::DoorConfig& config,
                   const bbsfiles::ExitInfoRecord& caller, serial::FossilPort& port,
                   logging::ActivityLog& log, util::StepHook& hook)
    : platform_(platform), config_(config), caller_(caller), port_(port), log_(log), hook_(hook) {}

// The console of the "DIRECT" mode writes at the cursor inside the print
// region, and a CR there starts a new line (the line feed after it then
// leaves a blank one), which is what the step up of printBoth makes up
// for. The other mode hands each character to the driver's screen write.
void CallerIo::writeConsole(std::uint8_t ch) {
  if (config_.direct()) {
    platform_.screen.teletype(ch);
    if (ch == '\r') platform_.screen.teletype('\n');
  } else {
    util::fossilCall(platform_.fossil, 0x1500 | ch, static_cast<std::uint16_t>(config_.port));
  }
}

void CallerIo::printLocal() {
  const bool backspaceOnly = messageBuffer.size() == 1 && messageBuffer[0] == util::kBs;
  for (char original : messageBuffer) {
    std::uint8_t ch = static_cast<std::uint8_t>(original);
    if (passwordEcho == -1) ch = backspaceOnly ? util::kBs : '*';
    if (config_.direct() && ch == util::kBs) {
      platform::CursorPos at = platform_.screen.cursor();
      if (at.col > 1) {
        int col = 0, row = 0;
        util::backspaceLocal(platform_.screen, col, row);
        platform_.screen.setCursor(at.row, at.col - 1);
      }
      continue;
    }
    writeConsole(ch);
  }
}

void CallerIo::printBoth() {
  if (config_.direct()) {
    platform::CursorPos at = platform_.screen.cursor();
    if (at.row > 5) platform_.screen.setCursor(at.row - 1, at.col);
    platform_.screen.setCursorVisible(true);
  }
  for (char original : messageBuffer) {
    auto ch = static_cast<std::uint8_t>(original);
    writeConsole(ch);
    while (!port_.offer(ch)) {
      checkCarrier();
      platform_.idler.idle();
    }
  }
}

void CallerIo::printLocal(std::string_view text) {
  messageBuffer = text;
  printLocal();
}

void CallerIo::printBoth(std::string_view text) {
  messageBuffer = text;
  printBoth();
}

void CallerIo::show(std::string_view text) {
  printBoth(text);
  waitOutputDrained();
}

}  // namespace term
