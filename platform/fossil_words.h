// The words the door and the FOSSIL driver exchange: the function in the
// high byte of the request word (AX), its parameter in the low byte, and
// the answers, the status word's bits among them. Both sides name them
// from here, so a request and the driver's reading of it cannot drift.
#pragma once

#include <cstdint>

namespace platform::fossil {

enum class Function : std::uint8_t {
  setLineRate = 0x00,     // parameter: the line setting (rate and 8N1)
  receive = 0x02,         // the next byte received, kNothing when none
  status = 0x03,          // the status word
  initialise = 0x04,      // kInitialised when the driver answers
  deinitialise = 0x05,    // the port let go
  setDtr = 0x06,          // parameter: 1 raised, 0 lowered
  purgeInput = 0x0A,      // what was received and not read is dropped
  transmitNoWait = 0x0B,  // 1 when the byte was taken, 0 when refused
  peek = 0x0C,            // the next byte received, left waiting; kNothing when none
  keyboardPeek = 0x0D,    // the local key waiting, left waiting; kNothing when none
  keyboardRead = 0x0E,    // the local key waiting, taken
  screenWrite = 0x15,     // parameter: one character for the local screen
};

// The request word for a function and its parameter.
constexpr std::uint16_t request(Function function, std::uint8_t parameter = 0) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(function) << 8 | parameter);
}

// The function a request word asks for, and its parameter.
constexpr Function functionOf(std::uint16_t ax) {
  return static_cast<Function>(ax >> 8);
}
constexpr std::uint8_t parameterOf(std::uint16_t ax) {
  return static_cast<std::uint8_t>(ax & 0xFF);
}

// A setLineRate parameter: the rate in bits 7-5, numbered as kLineRates
// lists them, and the word format in bits 4-0, 8N1 the one the door sets.
inline constexpr std::uint32_t kLineRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
constexpr std::uint8_t kEightNoneOne = 0x03;
// The 8N1 setting for a rate of kLineRates, 0 for any other rate.
constexpr std::uint8_t lineSetting(std::uint32_t rate) {
  for (unsigned code = 0; code < 8; ++code) {
    if (kLineRates[code] == rate) return static_cast<std::uint8_t>(code << 5 | kEightNoneOne);
  }
  return 0;
}

constexpr std::uint16_t kInitialised = 0x1954;
constexpr std::uint16_t kNothing = 0xFFFF;
constexpr std::uint8_t kDtrRaised = 1;
constexpr std::uint8_t kDtrLowered = 0;

// The status word: the line status in the high byte, the modem status in
// the low one.
constexpr std::uint16_t kAlwaysSet = 0x0008;  // the driver sets it in every status word
// The ring indicator has been on since the last status request.
constexpr std::uint16_t kRingIndicator = 0x0040;
constexpr std::uint16_t kCarrier = 0x0080;
constexpr std::uint16_t kReceiveReady = 0x0100;  // a byte received waits to be read
constexpr std::uint16_t kOutputRoom = 0x2000;    // the output buffer takes another byte
constexpr std::uint16_t kTransmitterEmpty = 0x4000;

}  // namespace platform::fossil
