// The slots a terminating signal gives the lines back from.
#include "platform/serial/signal_release.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "platform/ending_signals.h"

namespace platform {
namespace {

enum State : int { kFree, kFilling, kLockFile, kDevice };

constexpr std::size_t kSlots = 16;
constexpr std::size_t kPathSize = 4096;
struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathSize]{};
  int fd = -1;
  termios found{};
  bool clearExclusive = false;
};
std::array<Slot, kSlots> slots;

EndingActions previousActions{};
int slotsInUse = 0;

// The devices first, then the lock files: another program that finds the
// lock gone must find the line as it was. Then the signal does what it
// did before (the terminal's handler gives the terminal back and ends the
// program).
extern "C" void releaseAndReraise(int sig) {
  for (Slot& slot : slots) {
    if (slot.state.load() != kDevice) continue;
    ::tcsetattr(slot.fd, TCSANOW, &slot.found);
    if (slot.clearExclusive) ::ioctl(slot.fd, TIOCNXCL);
  }
  for (Slot& slot : slots) {
    if (slot.state.load() == kLockFile) ::unlink(slot.path);
  }
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == sig) ::sigaction(sig, &previousActions[i], nullptr);
  }
  reraise(sig);
}

// Only where the handler is still this one: a later handler that chains to
// it stays as it is.
void untrapEndingSignals() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction now {};
    ::sigaction(kEndingSignals[i], nullptr, &now);
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == releaseAndReraise) {
      ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    }
  }
}

// A free slot, marked as being filled; -1 when none is free.
int claimSlot() {
  for (std::size_t i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    if (slotsInUse++ == 0) trapEndingSignals(releaseAndReraise, previousActions);
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

SignalRelease SignalRelease::lockFile(const std::string& path) {
  if (path.size() >= kPathSize) return {};
  const int slot = claimSlot();
  if (slot < 0) return {};
  std::memcpy(slots[slot].path, path.c_str(), path.size() + 1);
  slots[slot].state.store(kLockFile);
  return SignalRelease(slot);
}

SignalRelease SignalRelease::device(int fd, const termios& found, bool clearExclusive) {
  const int slot = claimSlot();
  if (slot < 0) return {};
  slots[slot].fd = fd;
  slots[slot].found = found;
  slots[slot].clearExclusive = clearExclusive;
  slots[slot].state.store(kDevice);
  return SignalRelease(slot);
}

SignalRelease& SignalRelease::operator=(SignalRelease&& other) noexcept {
  if (this != &other) {
    drop();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void SignalRelease::drop() {
  if (slot_ < 0) return;
  slots[slot_].state.store(kFree);
  slot_ = -1;
  if (--slotsInUse == 0) untrapEndingSignals();
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace platform
