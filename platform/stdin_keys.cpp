#include "platform/stdin_keys.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace platform {
namespace {

constexpr char kEsc = 27;
// How long the rest of an escape sequence may take to follow its ESC; a
// terminal sends the whole sequence at once, a person pressing Esc does not.
constexpr int kSequenceWaitMs = 50;

// The length of the key at the start of bytes, or 0 when the escape
// sequence there is not complete yet.
std::size_t keyLength(std::string_view bytes) {
  if (bytes[0] != kEsc) return 1;
  if (bytes.size() < 2) return 0;
  if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
  if (bytes[1] != '[') return 1;  // Esc, then an ordinary key
  std::size_t at = 2;
  if (at < bytes.size() && bytes[at] == '[') ++at;  // the Linux console's F1 to F5
  for (; at < bytes.size(); ++at) {
    auto ch = static_cast<unsigned char>(bytes[at]);
    if (ch >= 0x40 && ch <= 0x7E) return at + 1;  // the final byte
    if (ch < 0x20 || ch > 0x7E) return at;        // cut short; that byte is a key of its own
  }
  return 0;
}

std::uint16_t keyCode(std::string_view key) {
  if (key.size() > 1) return keys::kSequenceKey;
  if (key[0] == kEsc) return keys::kEscape;
  if (key[0] == '\r' || key[0] == '\n') return keys::kEnter;
  return keys::ofChar(static_cast<std::uint8_t>(key[0]));
}

}  // namespace

StdinKeys::StdinKeys(Keyboard& keyboard, int fd) : keyboard_(keyboard), fd_(fd) {
  keyboard_.setTrapHotKeys(false);
  // The stop signals are taken as input while the keyboard is read, so the
  // terminal mode is always put back before the program ends.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &savedMask_);
  signalFd_ = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);

  termios mode{};
  if (tcgetattr(fd_, &mode) == 0) {
    savedMode_ = mode;
    mode.c_lflag &= ~(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &mode);
  }
}

StdinKeys::~StdinKeys() {
  if (savedMode_) tcsetattr(fd_, TCSANOW, &*savedMode_);
  // A stop signal that came after the wait ended has been answered by that
  // end already; it must not strike once it is unblocked.
  takeStopSignals();
  if (signalFd_ >= 0) close(signalFd_);
  pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
}

// No key can come after the end of input: each wait gets its Escape at
// once.
void StdinKeys::idleUntil(std::uint64_t deadline) {
  if (ended_) {
    keyboard_.press(keys::kEscape);
    return;
  }
  int timeoutMs = -1;
  if (deadline != kNoDeadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(clock_.untilTick(deadline));
    timeoutMs = static_cast<int>(std::min<std::int64_t>(left.count(), INT32_MAX));
  }
  pollfd watched[] = {{fd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
  if (poll(watched, signalFd_ >= 0 ? 2 : 1, timeoutMs) <= 0) return;
  if (signalFd_ >= 0 && watched[1].revents != 0) {
    takeStopSignals();
    endInput();
    return;
  }
  bool open = watched[0].revents == 0 || readAvailable(0);
  decodePending();
  if (!open) endInput();
}

bool StdinKeys::readAvailable(int timeoutMs) {
  pollfd input{fd_, POLLIN, 0};
  if (poll(&input, 1, timeoutMs) <= 0) return true;
  char buffer[256];
  ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got > 0) pending_.append(buffer, static_cast<std::size_t>(got));
  return got > 0 || (got < 0 && errno == EINTR);
}

void StdinKeys::decodePending() {
  while (!pending_.empty()) {
    std::size_t length = keyLength(pending_);
    if (length == 0) {
      std::size_t before = pending_.size();
      if (readAvailable(kSequenceWaitMs) && pending_.size() > before) continue;
      length = pending_.size();  // nothing more came: a lone ESC, or a broken sequence
    }
    keyboard_.press(keyCode(std::string_view(pending_).substr(0, length)));
    pending_.erase(0, length);
  }
}

void StdinKeys::takeStopSignals() {
  signalfd_siginfo taken[3];  // one of each stop signal at most
  while (signalFd_ >= 0 && read(signalFd_, taken, sizeof taken) > 0) {
  }
}

void StdinKeys::endInput() {
  pending_.clear();
  keyboard_.press(keys::kEscape);
  ended_ = true;
}

}  // namespace platform
