#include "platform/real_platform.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/serial/serial_line.h"

namespace platform {
namespace {

std::unique_ptr<Terminal> openTerminal(TextScreen& screen, Keyboard& keyboard,
                                       const StderrSink& stderrSink) {
  if (!Terminal::available()) return nullptr;
  try {
    return std::make_unique<Terminal>(screen, keyboard);
  } catch (const std::runtime_error& error) {
    stderrSink.tell(error.what());
    return nullptr;
  }
}

// The regular-file test matters because a directory also passes X_OK when it can be searched.
bool isRunnable(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The door ignores the keyboard's interrupt and quit while the child has
// the terminal: those keys are meant for the child.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~KeyboardSignalsIgnored() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
};

// A signal handled meanwhile ends waitpid with EINTR, so the wait starts again; any other failure
// ends it. The child's exit status is dropped.
void waitForChild(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// What idling waits on: the terminal when there is one, and the lines.
std::vector<WaitSource*> waitSources(Terminal* terminal, LineFossil& fossil) {
  std::vector<WaitSource*> sources{&fossil};
  if (terminal) sources.insert(sources.begin(), terminal);
  return sources;
}

// TESSALY_STALL_LIMIT: how many seconds a line may take no byte and send
// nothing before it counts as lost; unset, a minute.
// A value that cannot be used leaves the minute, and the outcome says so.
Reported<std::chrono::seconds> stallLimitOf(const Environment& environment) {
  constexpr std::chrono::seconds kDefault{60};
  constexpr unsigned kLongest = 3600;
  const std::string value = environmentValue(environment, "TESSALY_STALL_LIMIT");
  if (value.empty()) return {kDefault, {}};
  unsigned seconds = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error == std::errc() && end == value.data() + value.size() && seconds >= 1 &&
      seconds <= kLongest) {
    return {std::chrono::seconds(seconds), {}};
  }
  return {kDefault,
          Outcome::failed("TESSALY_STALL_LIMIT " + value +
                          ": not a whole number of seconds from 1 to " + std::to_string(kLongest) +
                          "; " + std::to_string(kDefault.count()) + " taken")};
}

// A job-control shell that died without giving the terminal back would
// leave the door in the background, stopped at its next output.
void takeForeground() {
  if (tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  // A background process that calls tcsetpgrp is sent SIGTTOU, which would stop it; with the
  // signal blocked the call goes through.
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

StartSignals StartSignals::capture() {
  StartSignals signals;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &signals.actions_[i]);
  }
  sigprocmask(SIG_SETMASK, nullptr, &signals.mask_);
  return signals;
}

void StartSignals::applyInChild() const {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &actions_[i], nullptr);
  }
  // The mask comes last, so a signal it lets through already meets the restored disposition.
  sigprocmask(SIG_SETMASK, &mask_, nullptr);
}

std::string ChildShell::programPath(const std::string& dosName) const {
  if (!dosName.empty()) return files_.resolve(dosName);
  std::string shell = environmentValue(environment_, "SHELL");
  return shell.empty() ? "/bin/sh" : shell;
}

// True means a child was started and waited for, even if exec failed in it. Without a terminal or
// a runnable program it returns false before the terminal is suspended.
bool ChildShell::runInterpreter(const std::string& dosName) {
  if (!terminal_) return false;
  std::string path = programPath(dosName);
  if (!isRunnable(path)) return false;
  terminal_->suspend();
  pid_t child = -1;
  {
    KeyboardSignalsIgnored ignored;
    child = fork();
    if (child == 0) {
      // Ignored signals stay ignored across exec, so without this the child would inherit the
      // ignored SIGINT and SIGQUIT.
      startSignals_.applyInChild();
      char* argv[] = {path.data(), nullptr};
      execv(path.c_str(), argv);
      // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would
      // run and flush a second time.
      _exit(127);
    }
    if (child > 0) waitForChild(child);
  }
  takeForeground();
  terminal_->resume();
  return child > 0;
}

RealPlatform::RealPlatform(const StderrSink& stderrSink)
    : stderrSink_(stderrSink),
      environment_(processEnvironment()),
      stallLimit_(stallLimitOf(environment_)),
      startSignals_(StartSignals::capture()),
      fossil_([env = environment_](int port) { return makeSerialLine(portSetting(port, env)); },
              keyboard_, screen_, clock_, stallLimit_.result),
      files_(environment_),
      terminal_(openTerminal(screen_, keyboard_, stderrSink_)),
      shell_(files_, environment_, terminal_.get(), startSignals_),
      idler_(clock_, waitSources(terminal_.get(), fossil_), RealIdler::EndlessWaits::bound),
      platform_{clock_, screen_, keyboard_, fossil_, files_, environment_, shell_, idler_} {
  keyboard_.setAttached(terminal_ != nullptr);
  // After the start signals are taken: the DOS shell gets SIGXFSZ as the
  // door found it.
  ignoreFileSizeSignal();
  // A fixed wait idles too: the terminal is drawn and its keys taken, what
  // the lines collected goes out.
  clock_.setSleeper([this](std::uint64_t tick) {
    while (clock_.ticks() < tick) idler_.idleUntil(tick);
  });
}

RealPlatform::~RealPlatform() {
  terminal_.reset();
  std::vector<std::string> problems = fossil_.problems();
  for (const Outcome& outcome : {stallLimit_.outcome, idler_.health()}) {
    if (!outcome) problems.push_back(outcome.why());
  }
  for (const std::string& problem : problems) stderrSink_.tell(problem);
}

}  // namespace platform
