// The FOSSIL driver: one entry point that takes the function word (AX) and
// the port (DX) and answers with AX. LineFossil implements the functions
// the door uses once, over a SerialLine per port, the local keyboard and
// the local text screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/serial_line.h"
#include "platform/text_screen.h"

namespace platform {

namespace fossil {
constexpr std::uint16_t kInitialised = 0x1954;
constexpr std::uint16_t kNothing = 0xFFFF;
constexpr std::uint16_t kCarrier = 0x0080;
constexpr std::uint16_t kTransmitterEmpty = 0x4000;
}  // namespace fossil

class FossilDriver {
 public:
  virtual ~FossilDriver() = default;
  virtual std::uint16_t call(std::uint16_t ax, std::uint16_t dx) = 0;
};

// The rate in bits per second that a function 00h parameter selects.
std::uint32_t rateOfLineSetting(std::uint8_t code);

class LineFossil : public FossilDriver {
 public:
  // Makes the line for a port when function 04h first asks for it.
  using LineFactory = std::function<std::unique_ptr<SerialLine>(int port)>;

  LineFossil(LineFactory factory, Keyboard& keyboard, TextScreen& screen);
  std::uint16_t call(std::uint16_t ax, std::uint16_t dx) override;

  // The line of an opened port, or null.
  SerialLine* line(int port) const;
  // The poll handles of every open line (idling waits on them).
  std::vector<int> pollHandles() const;
  // For the sysop, one a line: each port that could not be opened, and
  // each line that had a problem ("COM1: ..."; see SerialLine::problem).
  std::vector<std::string> problems() const;

 private:
  std::uint16_t lineCall(std::uint8_t function, std::uint8_t parameter, int port);
  std::uint16_t localCall(std::uint8_t function, std::uint8_t parameter);

  LineFactory factory_;
  Keyboard& keyboard_;
  TextScreen& screen_;
  std::map<int, std::unique_ptr<SerialLine>> lines_;
  std::vector<std::string> problems_;  // of the lines no longer held
};

}  // namespace platform
