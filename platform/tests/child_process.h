// Child processes of a test: a function of the test run in a forked child
// (which may exec another program), and a gate that holds children back
// until the test lets them all go at once. A child still running when its
// object goes is killed and reaped, so no test leaves one behind.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace platform::testing {

class ChildProcess {
 public:
  // The child exits with what body returns (127 when body throws), and
  // never returns into the test.
  explicit ChildProcess(const std::function<int()>& body) : pid_(::fork()) {
    if (pid_ != 0) return;
    int code = 127;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  ~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int number) const { ::kill(pid_, number); }

  // Waits for the child to end; its wait status for WIFEXITED and the
  // rest, -1 when there is no child to wait for.
  int wait() {
    int status = -1;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) != pid_) status = -1;
    pid_ = -1;
    return status;
  }
  // Waits for the child to end; its exit code, -1 when it did not exit
  // (a signal ended it).
  int exitCode() {
    const int status = wait();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // True once the child has ended (and it is then reaped); false while it
  // runs.
  bool ended() {
    if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ == -1;
  }

 private:
  pid_t pid_;
};

// Children started after the gate wait at it; the test opens it once all
// are started, so what they do overlaps.
class StartGate {
 public:
  StartGate() {
    if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  ~StartGate() {
    open();
    if (ends_[0] >= 0) ::close(ends_[0]);
  }
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  // In a child: waits until the test opens the gate; false when it
  // cannot wait.
  bool pass() {
    open();
    char byte = 0;
    return ends_[0] >= 0 && ::read(ends_[0], &byte, 1) == 0;
  }
  // In the test: lets every child through.
  void open() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2];
};

}  // namespace platform::testing
