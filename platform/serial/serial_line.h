// One serial line to the modem, as the FOSSIL functions need it: open and
// close, rate (always eight data bits, no parity, one stop bit), DTR,
// carrier detect, a transmit that accepts or refuses one byte without
// waiting, transmitter empty, a look at the next received byte, receive,
// and a purge of what was received. A line that is gone for good reads as
// no carrier and swallows what is sent; so does one that was given up.
// The bytes taken are collected and go out together, in one write where
// the device takes them: when the door waits, drains or idles, and before
// any command to the line, so that the bytes and their order on the wire
// stay those the door sent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/outcome.h"
#include "platform/serial/line_lock.h"
#include "platform/wait_set.h"

namespace platform {

class SerialLine : public WaitSource {
 public:
  // Fails, telling why, when the line cannot be opened.
  virtual Outcome open() = 0;
  virtual void close() = 0;
  virtual void setRate(std::uint32_t bitsPerSecond) = 0;
  // The rate the port runs at, as far as the line can tell (the device's
  // setting, the rate a network server said); 0 while it cannot.
  virtual std::uint32_t knownRate() { return 0; }
  virtual void setDtr(bool raised) = 0;
  virtual bool carrier() = 0;
  // The ring indicator (RI) is on, or has been since the line was last
  // asked: an incoming call rings. A line that cannot tell says no.
  virtual bool ringIndicated() { return false; }
  // False when the transmit buffer is full and the byte was not taken.
  virtual bool offer(std::uint8_t byte) = 0;
  // Sends what offer collected.
  virtual void flush() {}
  // True once every byte taken has left the serial port itself, also
  // behind a network serial server.
  virtual bool transmitterEmpty() = 0;
  // Asked once transmitterEmpty: true once what was sent has also reached
  // the far side of whatever stands between the port and the modem (a
  // network server and a relay that batches), so that a DTR change that
  // follows cuts nothing off. The line may ask its far end meanwhile.
  virtual bool settled() { return true; }
  // The bytes taken that have not left the port yet, as far as the line
  // can tell: a count that falls while output moves, and only rises when
  // more is taken.
  virtual std::size_t backlog() { return 0; }
  // How long the line may show no sign of life before it counts as lost:
  // a network line asks its server after a quiet while and gives up when
  // no answer comes within this. Zero: it never asks.
  virtual void setStallLimit(std::chrono::seconds) {}
  virtual std::optional<std::uint8_t> peek() = 0;
  virtual std::optional<std::uint8_t> receive() = 0;
  virtual void purgeInput() = 0;
  // Gives the line up for good (why tells the sysop): no carrier from now
  // on and what is sent is swallowed, but DTR still reaches the device
  // where it can, so that the modem can be hung up.
  virtual void giveUp(const std::string& why) = 0;
  // True once the line is gone for good (its connection or device lost)
  // or given up.
  virtual bool gone() const { return false; }
  // Idling: sends what was collected, then adds what the line waits on
  // (its descriptors, the time its output drains or its modem lines are
  // due a look); after the wait, takes in what came.
  void prepareWait(WaitSet&) override { flush(); }
  void afterWait(const WaitSet&) override {}
  // For the sysop: sound, or why the line could not be opened, was lost,
  // or cannot tell the carrier.
  virtual Outcome health() const { return {}; }
};

// A back end's note for the sysop (none while all is well) as its line's
// health.
inline Outcome lineHealth(const std::string& note) {
  return note.empty() ? Outcome() : Outcome::failed(note);
}

// Where FOSSIL port N (0 is COM1) leads: TESSALY_COM<N+1> holds a device
// path or rfc2217://HOST:PORT, either optionally followed by @RATE to lock
// the port at that rate; unset, the port is /dev/ttyS<N>.
struct PortSetting {
  std::string target;
  std::uint32_t lockedRate = 0;  // 0: the rate follows the door's requests
  bool isRfc2217() const { return target.rfind("rfc2217://", 0) == 0; }
};

PortSetting portSetting(int port, const Environment& environment);

// The back end for a port setting: a tty device or an RFC 2217 client. A
// tty keeps to the lock directories and console list of places.
std::unique_ptr<SerialLine> makeSerialLine(const PortSetting& setting,
                                           const LinePlaces& places = {});

// A line locked at one rate: set to it on open, the door's rate requests
// change nothing.
std::unique_ptr<SerialLine> lockedAt(std::unique_ptr<SerialLine> line, std::uint32_t rate);

}  // namespace platform
