// The FOSSIL driver: one entry point that takes the function word (AX) and
// the port (DX) and answers with AX. LineFossil implements the functions
// the door uses once, over a SerialLine per port, the local keyboard and
// the local text screen; it gives up a line that stalls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fossil_words.h"
#include "platform/keyboard.h"
#include "platform/serial/serial_line.h"
#include "platform/text_screen.h"
#include "platform/wait_set.h"

namespace platform {

class FossilDriver {
 public:
  virtual ~FossilDriver() = default;
  virtual std::uint16_t call(std::uint16_t ax, std::uint16_t dx) = 0;
  // Not a FOSSIL function: the door tells the driver that its run ends
  // because the carrier of the port was lost, so that the driver can tell
  // the sysop what it knows of that line.
  virtual void carrierLost(std::uint16_t) {}
  // Not a FOSSIL function either: true when the line of the port is gone
  // for good (its connection or device lost, or given up), so that a wait
  // that expects no carrier does not go on into nothing.
  virtual bool lineGone(std::uint16_t) { return false; }
  // Nor this: asked once the transmitter is empty, true when what was sent
  // has also reached the far side of whatever stands between the port and
  // the modem (a network server, a relay), so that a DTR change cuts
  // nothing off.
  virtual bool lineSettled(std::uint16_t) { return true; }
  // Nor this: the rate the line of the port runs at, as far as the line
  // can tell (a network server may not have said it yet); 0 where it
  // cannot.
  virtual std::uint32_t lineRate(std::uint16_t) { return 0; }
};

// The rate in bits per second that a setLineRate parameter selects.
std::uint32_t rateOfLineSetting(std::uint8_t code);

class LineFossil : public FossilDriver, public WaitSource {
 public:
  // Makes the line for a port when initialise first asks for it.
  using LineFactory = std::function<std::unique_ptr<SerialLine>(int port)>;

  // A line that takes no byte and sends nothing for stallLimit while
  // output waits counts as lost: a network serial server that stopped
  // reading, a device whose flow control never lets the output go. Each
  // line opened is told the limit, so that a network line can find out in
  // that time whether its server still answers.
  LineFossil(LineFactory factory, Keyboard& keyboard, TextScreen& screen, const Clock& clock,
             std::chrono::seconds stallLimit = std::chrono::seconds(60));
  std::uint16_t call(std::uint16_t ax, std::uint16_t dx) override;
  // Notes for the sysop when the line never reported carrier since it was
  // opened (a server or cable without carrier detect).
  void carrierLost(std::uint16_t port) override;
  bool lineGone(std::uint16_t port) override;
  bool lineSettled(std::uint16_t port) override;
  std::uint32_t lineRate(std::uint16_t port) override;

  // The line of an opened port, or null.
  SerialLine* line(int port) const;
  // Idling waits on every open line, and until a stalled one is due to be
  // given up; a line that went since the door last asked it anything ends
  // the wait at once, so that the loop finds it gone.
  void prepareWait(WaitSet& set) override;
  void afterWait(const WaitSet& set) override;
  // For the sysop, one a line: each port that could not be opened, and
  // each line that had a problem ("COM1: ..."; see SerialLine::health).
  std::vector<std::string> problems() const;

 private:
  struct Port {
    std::unique_ptr<SerialLine> line;
    bool carrierSeen = false;
    // Since when output has waited without moving, and how much waited.
    std::optional<std::uint64_t> stalledSince;
    std::size_t backlog = 0;
    // The door has asked the line something since it went.
    bool goneSeen = false;
  };

  std::uint16_t lineCall(fossil::Function function, std::uint8_t parameter, int port);
  std::uint16_t portCall(Port& port, fossil::Function function, std::uint8_t parameter);
  std::uint16_t localCall(fossil::Function function, std::uint8_t parameter);
  std::uint16_t status(Port& port);
  // Output waits (a byte refused, the transmitter not empty): gives the
  // line up once that has lasted the stall limit without the backlog
  // falling.
  void outputWaits(Port& port);
  Port* portOf(int number);

  LineFactory factory_;
  Keyboard& keyboard_;
  TextScreen& screen_;
  const Clock& clock_;
  std::chrono::seconds stallLimit_;
  std::uint64_t stallTicks_;
  std::map<int, Port> ports_;
  std::vector<std::string> problems_;  // of the lines no longer held
};

}  // namespace platform
