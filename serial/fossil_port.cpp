#include "serial/fossil_port.h"

#include <utility>

#include "platform/console.h"
#include "platform/waits.h"

namespace serial {

std::uint16_t lineSettingCode(std::uint16_t baudRate) {
  switch (baudRate) {
    case 300:
      return 0x43;
    case 1200:
      return 0x83;
    case 0:
    case 2400:
      return 0xA3;
    case 9600:
      return 0xE3;
    case 19200:
      return 0x03;
    default:
      return 0;
  }
}

FossilPort::FossilPort(platform::Platform& platform, util::StepHook& hook, const std::int16_t& port)
    : platform_(platform), hook_(hook), port_(port) {}

// Every status answer is looked at for the ring indicator: the door asks
// for the status in many places, and a ring shows in only one answer.
std::uint16_t FossilPort::call(std::uint16_t ax) {
  const std::uint16_t answer =
      util::fossilCall(platform_.fossil, ax, static_cast<std::uint16_t>(port_));
  if (ax == 0x0300 && (answer & platform::fossil::kRingIndicator)) ringIndicated_ = true;
  return answer;
}

bool FossilPort::openPort() {
  open_ = call(0x0400) == platform::fossil::kInitialised;
  return open_;
}

void FossilPort::setLineRate(std::uint16_t code) {
  // The mask keeps the high byte zero, so no code can turn the request into another function.
  call(0x0000 | (code & 0xFF));
}

void FossilPort::hangUp() {
  waitLineSettled();
  setDtr(false);
  util::waitSeconds(platform_.clock, 1);
  setDtr(true);
  util::waitSeconds(platform_.clock, 1);
}

void FossilPort::setDtr(bool raised) {
  call(raised ? 0x0601 : 0x0600);
}

void FossilPort::sendRaw(std::string_view text) {
  sendEach(text, &FossilPort::offer);
}

void FossilPort::sendFromCaller(std::string_view text) {
  sendEach(text, &FossilPort::offerFromCaller);
}

void FossilPort::sendEach(std::string_view text, bool (FossilPort::*offerOne)(std::uint8_t)) {
  for (char ch : text) {
    while (!(this->*offerOne)(static_cast<std::uint8_t>(ch))) {
      hook_.betweenSteps();
      platform_.idler.idle();
    }
  }
}

bool FossilPort::offer(std::uint8_t byte) {
  if (call(0x0B00 | byte) == 0) return false;
  // Counted after the driver took the byte, so a refused "+" that is offered again counts once.
  plusesInARow_ = byte == '+' ? plusesInARow_ + 1 : 0;
  return true;
}

bool FossilPort::offerFromCaller(std::uint8_t byte) {
  // The count stays at 2 when a "+" is dropped, so "+++++" puts "++" on the line; another byte
  // taken resets it.
  if (byte == '+' && plusesInARow_ >= 2) return true;
  return offer(byte);
}

bool FossilPort::lineGone() {
  return platform_.fossil.lineGone(static_cast<std::uint16_t>(port_));
}

bool FossilPort::carrierPresent() {
  return call(0x0300) & platform::fossil::kCarrier;
}

bool FossilPort::takeRingIndication() {
  call(0x0300);
  return std::exchange(ringIndicated_, false);
}

bool FossilPort::peekReceived() {
  return call(0x0C00) != platform::fossil::kNothing;
}

std::uint8_t FossilPort::receiveChar() {
  return call(0x0200) & 0xFF;
}

void FossilPort::purgeInput() {
  call(0x0A00);
}

// What follows the release (the BBS's own hang-up) must not cut off the
// caller's last text either.
void FossilPort::releasePort() {
  settle();
  call(0x0500);
  open_ = false;
}

void FossilPort::noteCarrierLost() {
  platform_.fossil.carrierLost(static_cast<std::uint16_t>(port_));
}

// A hot key's handler may run for a long while (a chat): the output may
// have drained meanwhile, and is looked at again before any idling.
bool FossilPort::transmitterEmpty() {
  return call(0x0300) & platform::fossil::kTransmitterEmpty;
}

void FossilPort::waitOutputDrained() {
  while (!transmitterEmpty()) {
    hook_.betweenSteps();
    if (!transmitterEmpty()) platform_.idler.idle();
  }
}

void FossilPort::waitLineSettled() {
  waitOutputDrained();
  settle();
}

void FossilPort::settle() {
  const auto settled = [this] {
    return platform_.fossil.lineSettled(static_cast<std::uint16_t>(port_));
  };
  while (!settled()) {
    hook_.betweenSteps();
    if (!settled()) platform_.idler.idle();
  }
}

}  // namespace serial
