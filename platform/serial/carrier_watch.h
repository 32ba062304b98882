// Watches a tty's carrier detect and ring indicator in a small thread of
// its own: the thread waits for a change (TIOCMIWAIT) and makes a
// descriptor readable when one came, so that idling wakes on it. The thread only signals; the door
// reads the lines itself, on its own thread. Where the driver cannot wait for a change the watch
// says so, and the line is looked at a few times a second instead.
#pragma once

#include <atomic>
#include <thread>

#include "platform/serial/modem_lines.h"

namespace platform {

class CarrierWatch {
 public:
  CarrierWatch(ModemLines& lines, int fd);
  // Ends the wait and the thread.
  ~CarrierWatch();
  CarrierWatch(const CarrierWatch&) = delete;
  CarrierWatch& operator=(const CarrierWatch&) = delete;

  // Readable once the carrier changed (or the driver refused the wait).
  int handle() const { return event_; }
  // Empties the handle after a wake-up.
  void takeNews();
  // False once the driver has refused to wait for a change.
  bool canWait() const { return !refused_; }

 private:
  void run();
  void signal();

  ModemLines& lines_;
  int fd_;
  int event_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> refused_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace platform
