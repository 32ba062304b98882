// The real machine behind a run: the monotonic clock, the emulated text
// screen and keyboard bound to the sysop's terminal when there is one
// (headless otherwise), the FOSSIL driver over the serial lines the
// environment names, DOS file names, the process environment, the command
// interpreter as a child program, and idling on the keyboard and the lines.
#pragma once

#include <signal.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/fossil_driver.h"
#include "platform/idler.h"
#include "platform/keyboard.h"
#include "platform/outcome.h"
#include "platform/platform.h"
#include "platform/stderr_sink.h"
#include "platform/terminal/terminal.h"
#include "platform/text_screen.h"

namespace platform {

// The dispositions and mask of the signals a child program should find as
// the door found them.
class StartSignals {
 public:
  static StartSignals capture();
  // In a freshly forked child, before exec.
  void applyInChild() const;

 private:
  static constexpr std::array<int, 5> kSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ};
  std::array<struct sigaction, kSignals.size()> actions_{};
  sigset_t mask_{};
};

// Runs the command interpreter on the sysop's terminal and waits for it.
class ChildShell : public Shell {
 public:
  ChildShell(const DosFiles& files, const Environment& environment, Terminal* terminal,
             const StartSignals& startSignals)
      : files_(files),
        environment_(environment),
        terminal_(terminal),
        startSignals_(startSignals) {}
  bool runInterpreter(const std::string& dosName) override;

 private:
  std::string programPath(const std::string& dosName) const;

  const DosFiles& files_;
  const Environment& environment_;
  Terminal* terminal_;
  const StartSignals& startSignals_;
};

class RealPlatform {
 public:
  // A terminal that cannot be taken is told to stderrSink at once.
  explicit RealPlatform(const StderrSink& stderrSink);
  // Gives the terminal back, then tells the sysop on standard error what
  // went wrong with a serial line or a wait, if anything did.
  ~RealPlatform();
  RealPlatform(const RealPlatform&) = delete;
  RealPlatform& operator=(const RealPlatform&) = delete;

  Platform& platform() { return platform_; }
  bool hasTerminal() const { return terminal_ != nullptr; }

 private:
  const StderrSink& stderrSink_;
  Environment environment_;
  // TESSALY_STALL_LIMIT's seconds, and why not when it could not be used.
  Reported<std::chrono::seconds> stallLimit_;
  StartSignals startSignals_;  // before the terminal puts its handlers in
  RealClock clock_;
  TextScreen screen_;
  Keyboard keyboard_;
  LineFossil fossil_;
  DosFiles files_;
  std::unique_ptr<Terminal> terminal_;
  ChildShell shell_;
  RealIdler idler_;
  Platform platform_;
};

}  // namespace platform
