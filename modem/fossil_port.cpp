/*
 * Turns the port operations into driver requests: most go through call(), which adds the port
 * number and latches any ring it sees in a status answer until takeRingIndication() clears it.
 * Text goes out one byte at a time, and offer() keeps the count of plus signs that
 * offerFromCaller() tests. The sending and waiting loops poll the driver, run the hook's step and
 * idle between polls. Releasing the port and hanging up both wait for earlier output before they
 * touch the line.
 */
#include "modem/fossil_port.h"

#include <utility>

#include "platform/console.h"
#include "platform/fossil_words.h"
#include "platform/waits.h"

namespace modem {

namespace fossil = platform::fossil;
using fossil::Function;

// A local caller's 0 gives the same setting as 2400, while a rate outside the list, such as 4800,
// gives 0.
std::uint16_t lineSettingCode(std::uint16_t baudRate) {
  switch (baudRate) {
    case 0:
      return fossil::lineSetting(2400);
    case 300:
    case 1200:
    case 2400:
    case 9600:
    case 19200:
      return fossil::lineSetting(baudRate);
    default:
      return 0;
  }
}

FossilPort::FossilPort(platform::Platform& platform, util::StepHook& hook)
    : platform_(platform), hook_(hook) {}

std::uint16_t FossilPort::status() {
  return call(fossil::request(Function::status));
}

bool FossilPort::localKeyWaiting() {
  return call(fossil::request(Function::keyboardPeek)) != fossil::kNothing;
}

std::uint16_t FossilPort::readLocalKey() {
  return call(fossil::request(Function::keyboardRead));
}

void FossilPort::writeLocal(std::uint8_t ch) {
  call(fossil::request(Function::screenWrite, ch));
}

// Every status answer is looked at for the ring indicator: the door asks
// for the status in many places, and a ring shows in only one answer.
std::uint16_t FossilPort::call(std::uint16_t ax) {
  // The port number is signed here but goes out unsigned, so -1 would be sent as 65535.
  const std::uint16_t answer =
      platform::fossilCall(platform_.fossil, ax, static_cast<std::uint16_t>(port_));
  // The request is compared as well as the bit, since the same bit in another function's answer,
  // such as a key code, says nothing about a ring. The flag is only ever raised here, so a later
  // status without the bit does not lose the ring.
  if (ax == fossil::request(Function::status) && (answer & fossil::kRingIndicator)) {
    ringIndicated_ = true;
  }
  return answer;
}

bool FossilPort::openPort() {
  // A failed attempt also clears the flag, whatever it was before.
  open_ = call(fossil::request(Function::initialise)) == fossil::kInitialised;
  return open_;
}

void FossilPort::setLineRate(std::uint16_t code) {
  call(fossil::request(Function::setLineRate, static_cast<std::uint8_t>(code)));
}

void FossilPort::hangUp() {
  waitLineSettled();
  setDtr(false);
  platform::waitSeconds(platform_.clock, 1);
  setDtr(true);
  platform::waitSeconds(platform_.clock, 1);
}

void FossilPort::setDtr(bool raised) {
  call(fossil::request(Function::setDtr, raised ? fossil::kDtrRaised : fossil::kDtrLowered));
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
  // A refused byte leaves the count alone, because it will be offered again and must count once,
  // when it is taken. Taking "a++b" moves the count through 0, 1, 2 and 0.
  if (call(fossil::request(Function::transmitNoWait, byte)) == 0) return false;
  plusesInARow_ = byte == '+' ? plusesInARow_ + 1 : 0;
  return true;
}

bool FossilPort::offerFromCaller(std::uint8_t byte) {
  // Returning true lets sendEach() go on to the next byte. The count stays as it was, so "++++x"
  // from the caller reaches the line as "++x". Plus signs sent by sendRaw() count too, though
  // sendRaw() itself is not held to two.
  if (byte == '+' && plusesInARow_ >= 2) return true;
  return offer(byte);
}

bool FossilPort::lineGone() {
  return platform_.fossil.lineGone(static_cast<std::uint16_t>(port_));
}

bool FossilPort::carrierPresent() {
  return status() & fossil::kCarrier;
}

bool FossilPort::takeRingIndication() {
  // The answer is not needed here: call() has already latched its ring bit when the flag is read.
  status();
  return std::exchange(ringIndicated_, false);
}

bool FossilPort::peekReceived() {
  return call(fossil::request(Function::peek)) != fossil::kNothing;
}

std::uint8_t FossilPort::receiveChar() {
  return call(fossil::request(Function::receive)) & 0xFF;
}

void FossilPort::purgeInput() {
  call(fossil::request(Function::purgeInput));
}

// What follows the release (the BBS's own hang-up) must not cut off the
// caller's last text either.
void FossilPort::releasePort() {
  settle();
  call(fossil::request(Function::deinitialise));
  open_ = false;
}

void FossilPort::noteCarrierLost() {
  platform_.fossil.carrierLost(static_cast<std::uint16_t>(port_));
}

// A hot key's handler may run for a long while (a chat): the output may
// have drained meanwhile, and is looked at again before any idling.
bool FossilPort::transmitterEmpty() {
  return status() & fossil::kTransmitterEmpty;
}

void FossilPort::waitOutputDrained() {
  while (!transmitterEmpty()) {
    hook_.betweenSteps();
    if (!transmitterEmpty()) platform_.idler.idle();
  }
}

std::uint32_t FossilPort::lineRate() {
  return platform_.fossil.lineRate(static_cast<std::uint16_t>(port_));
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

}  // namespace modem
