// The Telnet Com Port Control Option (RFC 2217): its option number, the
// COM-PORT commands, and the values of theirs we send or read.
#pragma once

#include <cstdint>

namespace platform::comport {

inline constexpr unsigned char kOption = 44;

// COM-PORT commands, client to server; the server answers with the same
// code plus 100.
enum : std::uint8_t {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyModemStateRequest = 7,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
  kServerSetBaudRate = 101,
  kNotifyLineState = 106,
  kNotifyModemState = 107,
};
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kOneStopBit = 1;
inline constexpr std::uint8_t kDtrOn = 8;
inline constexpr std::uint8_t kDtrOff = 9;
inline constexpr std::uint8_t kPurgeReceiveBuffer = 1;
inline constexpr std::uint8_t kCarrierDetect = 0x80;
inline constexpr std::uint8_t kRingIndicator = 0x40;
inline constexpr std::uint8_t kTrailingEdgeRing = 0x04;
inline constexpr std::uint8_t kShiftRegisterEmpty = 0x40;

}  // namespace platform::comport
