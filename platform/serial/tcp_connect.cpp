#include "platform/serial/tcp_connect.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A server that stops answering (a frozen host, a cut in the network) is
// noticed by the kernel within about a minute: probes while the line is
// quiet, and a limit on how long sent data may wait for its
// acknowledgement.
void keepWatch(int socket) {
  int on = 1, idleSeconds = 20, intervalSeconds = 10, probes = 4;
  unsigned int unacknowledgedMillis = 60000;
  ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledgedMillis,
               sizeof unacknowledgedMillis);
}

}  // namespace

// Waits for events on a socket until the deadline; false when it passed.
bool waitFor(int socket, short events, Clock::time_point deadline) {
  pollfd watch{socket, events, 0};
  int ready;
  do {
    ready = ::poll(&watch, 1, millisecondsUntil(deadline));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

bool transient(int errorNumber) {
  return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == EINTR;
}

// A non-blocking connection to one address, ready by the deadline, or -1
// with the reason in error.
int connectTo(const addrinfo& address, Clock::time_point deadline, int& error) {
  int socket = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    error = errno;
    return -1;
  }
  error = 0;
  if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS && !waitFor(socket, POLLOUT, deadline)) {
      error = ETIMEDOUT;
    } else if (error == EINPROGRESS) {
      socklen_t length = sizeof error;
      if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  if (error != 0) {
    ::close(socket);
    return -1;
  }
  // Echoed keystrokes and COM-PORT commands are single small packets.
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  keepWatch(socket);
  return socket;
}

}  // namespace platform
