// The sysop's hot keys: F1 chats with the caller, F2 runs the command
// interpreter, F10 throws the caller out for good.
#include "door/door_run.h"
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

void DoorRun::bindHotKeys() {
  hotKeys_.bind(platform::HotKey::F1, [this] { chatHotKey(); });
  hotKeys_.bind(platform::HotKey::F2, [this] { dosShellHotKey(); });
  hotKeys_.bind(platform::HotKey::F10, [this] { twitHotKey(); });
}

void DoorRun::chatHotKey() {
  MaskingOff masking(io_.passwordEcho);
  if (io_.localCaller()) {
    io_.printLocal(kCRLF + "Talking to yourself again??" + kCRLF);
    platform::waitSeconds(platform_.clock, 1);
    return;
  }
  screen_.openChatPage();
  io_.printLocal(kCRLF + "Press <ESC> to exit chat mode!" + kCRLF);
  io_.show(kCRLF + "Here's " + config_.sysopName + kCRLF);
  chatLoop();
  platform::flushKeyboard(platform_.keyboard);
  io_.show(std::string(util::kFF) + kCRLF + kCRLF +
           "Returning you to Tessaly - Hit <ENTER> to continue!" + kCRLF);
  screen_.restoreScreen();
}

// Both sides' keys go to the caller as typed (the caller's never forming
// the escape) and to the local screen with Enter as a new line, until
// either side presses Esc.
void DoorRun::chatLoop() {
  for (;;) {
    serveHotKeys();
    io_.checkCarrier();
    std::uint8_t key = 0;
    const bool fromLine = !io_.pollLocalKeyboard(key);
    if (fromLine && !io_.takeLineKey(key)) {
      platform_.idler.idle();
      continue;
    }
    io_.lastKey.assign(1, static_cast<char>(key));
    if (fromLine) {
      io_.sendToCaller(term::FromCaller{io_.lastKey});
    } else {
      io_.sendToCaller(io_.lastKey);
    }
    io_.printLocal(key == '\r' ? kCRLF : io_.lastKey);
    if (key == util::kEsc) return;
  }
}

void DoorRun::dosShellHotKey() {
  MaskingOff masking(io_.passwordEcho);
  screen_.openShellPage("\r\nType  EXIT\x11\xBE  to return to Tessaly!\r\n\r\n");
  platform_.shell.runInterpreter(state_.comspecPath);
  platform::flushKeyboard(platform_.keyboard);
  screen_.restoreScreen();
}

void DoorRun::twitHotKey() {
  screen_.clearTextRegion();
  io_.show(kCRLF + config_.twitLine + kCRLF);  // the caller reads it whole before the hang-up
  io_.printLocal(kCRLF + kCRLF + "TWITTING this user . . .");
  record_.setSecurityLevel(0);
  saveCallerRecord();
  log_.writeCallerLine('!', "Twitted User ");
  port_.hangUp();
  io_.releasePort();
  term::exitDoor(term::errorLevel::kTwit);
}

}  // namespace door
