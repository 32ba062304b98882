#include "door/sysop_keys.h"

#include "door/caller_record.h"
#include "platform/console.h"
#include "platform/waits.h"
#include "term/door_exit.h"
#include "util/characters.h"

namespace door {
namespace {

using util::kCRLF;

// Masking is off while a handler runs and back on afterwards. Each handler
// keeps its own saved state, so one started inside another restores the
// masking of the one it interrupted.
class MaskingOff {
 public:
  explicit MaskingOff(std::int16_t& passwordEcho)
      : passwordEcho_(passwordEcho), saved_(passwordEcho) {
    passwordEcho_ = term::CallerIo::kEchoPlain;
  }
  ~MaskingOff() {
    passwordEcho_ = saved_ != term::CallerIo::kEchoPlain ? term::CallerIo::kEchoMasked
                                                         : term::CallerIo::kEchoPlain;
  }
  MaskingOff(const MaskingOff&) = delete;
  MaskingOff& operator=(const MaskingOff&) = delete;

 private:
  std::int16_t& passwordEcho_;
  std::int16_t saved_;
};

}  // namespace

void SysopKeys::bindHotKeys() {
  run_.hotKeys.bind(platform::HotKey::F1, [this] { chatHotKey(); });
  run_.hotKeys.bind(platform::HotKey::F2, [this] { dosShellHotKey(); });
  run_.hotKeys.bind(platform::HotKey::F10, [this] { twitHotKey(); });
}

void SysopKeys::chatHotKey() {
  MaskingOff masking(run_.io.passwordEcho);
  if (run_.io.localCaller()) {
    run_.io.printLocal(kCRLF + "Talking to yourself again??" + kCRLF);
    platform::waitSeconds(run_.platform.clock, 1);
    return;
  }
  run_.screen.openChatPage();
  run_.io.printLocal(kCRLF + "Press <ESC> to exit chat mode!" + kCRLF);
  run_.io.show(kCRLF + "Here's " + run_.config.sysopName + kCRLF);
  chatLoop();
  platform::flushKeyboard(run_.platform.keyboard);
  run_.io.show(std::string(util::kFF) + kCRLF + kCRLF +
               "Returning you to Tessaly - Hit <ENTER> to continue!" + kCRLF);
  run_.screen.restoreScreen();
}

// Both sides' keys go to the caller as typed (the caller's never forming
// the escape) and to the local screen with Enter as a new line, until
// either side presses Esc.
void SysopKeys::chatLoop() {
  for (;;) {
    run_.hotKeys.betweenSteps();
    run_.io.checkCarrier();
    std::uint8_t key = 0;
    const bool fromLine = !run_.io.pollLocalKeyboard(key);
    if (fromLine && !run_.io.takeLineKey(key)) {
      run_.platform.idler.idle();
      continue;
    }
    run_.io.lastKey.assign(1, static_cast<char>(key));
    if (fromLine) {
      run_.io.sendToCaller(term::FromCaller{run_.io.lastKey});
    } else {
      run_.io.sendToCaller(run_.io.lastKey);
    }
    run_.io.printLocal(key == '\r' ? kCRLF : run_.io.lastKey);
    if (key == util::kEsc) return;
  }
}

void SysopKeys::dosShellHotKey() {
  MaskingOff masking(run_.io.passwordEcho);
  run_.screen.openShellPage("\r\nType  EXIT\x11\xBE  to return to Tessaly!\r\n\r\n");
  run_.platform.shell.runInterpreter(comspecPath_);
  platform::flushKeyboard(run_.platform.keyboard);
  run_.screen.restoreScreen();
}

void SysopKeys::twitHotKey() {
  run_.screen.clearTextRegion();
  // The caller reads it whole before the hang-up.
  run_.io.show(kCRLF + run_.config.twitLine + kCRLF);
  run_.io.printLocal(kCRLF + kCRLF + "TWITTING this user . . .");
  run_.record.setSecurityLevel(0);
  // The key is served inside waits, so its ending (and that of a record
  // that cannot be written) leaves the wait as a thrown DoorExit.
  if (StepOutcome<> saved = saveCallerRecord(run_); saved.ended()) {
    term::exitDoor(saved.end().errorLevel);
  }
  run_.log.writeCallerLine('!', "Twitted User ");
  run_.port.hangUp();
  run_.io.releasePort();
  term::exitDoor(term::errorLevel::kTwit);
}

}  // namespace door
