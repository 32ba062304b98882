#include "platform/real_platform.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/serial_line.h"

namespace platform {
namespace {

constexpr int kIdleMillis = 10;

std::unique_ptr<Terminal> openTerminal(TextScreen& screen, Keyboard& keyboard) {
  if (!Terminal::available()) return nullptr;
  try {
    return std::make_unique<Terminal>(screen, keyboard);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "tessaly: %s\n", error.what());
    return nullptr;
  }
}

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

void waitForChild(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// A job-control shell that died without giving the terminal back would
// leave the door in the background, stopped at its next output.
void takeForeground() {
  if (tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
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
  sigprocmask(SIG_SETMASK, &mask_, nullptr);
}

void PollIdler::idle() {
  if (terminal_) {
    terminal_->draw();
    if (terminal_->readKeys()) return;
  }
  std::vector<pollfd> lines;
  for (int handle : fossil_.pollHandles()) lines.push_back({handle, POLLIN, 0});
  poll(lines.data(), lines.size(), 0);
  std::vector<pollfd> watched;
  if (terminal_) watched.push_back({terminal_->inputHandle(), POLLIN, 0});
  std::set<int> waiting;
  for (const pollfd& line : lines) {
    if (line.revents == 0) {
      watched.push_back(line);
    } else {
      waiting.insert(line.fd);
      if (!waiting_.count(line.fd)) watched.push_back(line);
    }
  }
  waiting_ = std::move(waiting);
  poll(watched.data(), watched.size(), kIdleMillis);
  if (terminal_) terminal_->readKeys();
}

std::string ChildShell::programPath(const std::string& dosName) const {
  if (!dosName.empty()) return files_.resolve(dosName);
  std::string shell = environmentValue(environment_, "SHELL");
  return shell.empty() ? "/bin/sh" : shell;
}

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
      startSignals_.applyInChild();
      char* argv[] = {path.data(), nullptr};
      execv(path.c_str(), argv);
      _exit(127);
    }
    if (child > 0) waitForChild(child);
  }
  takeForeground();
  terminal_->resume();
  return child > 0;
}

RealPlatform::RealPlatform()
    : environment_(processEnvironment()),
      startSignals_(StartSignals::capture()),
      fossil_([env = environment_](int port) { return makeSerialLine(portSetting(port, env)); },
              keyboard_, screen_, clock_),
      files_(environment_),
      terminal_(openTerminal(screen_, keyboard_)),
      shell_(files_, environment_, terminal_.get(), startSignals_),
      idler_(terminal_.get(), fossil_),
      platform_{clock_, screen_, keyboard_, fossil_, files_, environment_, shell_, idler_} {
  keyboard_.setAttached(terminal_ != nullptr);
  clock_.setBeforeSleep([this] {
    if (terminal_) terminal_->draw();
  });
}

RealPlatform::~RealPlatform() {
  terminal_.reset();
  for (const std::string& problem : fossil_.problems()) {
    std::fprintf(stderr, "tessaly: %s\n", problem.c_str());
  }
}

}  // namespace platform
