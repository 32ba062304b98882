// The TCP side of a network serial port: a connection made without
// blocking, by a deadline, set for the small packets of a serial line and
// watched by the kernel for a server that stops answering; and a wait on
// the socket with a deadline.
#pragma once

#include <netdb.h>

#include <chrono>

namespace platform {

// A non-blocking connection to one address, ready by the deadline, or -1
// with the reason in error.
int connectTo(const addrinfo& address, std::chrono::steady_clock::time_point deadline, int& error);

// Waits for events on a socket until the deadline; false when it passed.
bool waitFor(int socket, short events, std::chrono::steady_clock::time_point deadline);

// An error that means "not now" rather than a connection gone.
bool transient(int errorNumber);

}  // namespace platform
