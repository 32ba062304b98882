// The door's operations on its FOSSIL port, the driver's local keyboard
// and screen functions among them. Every request goes through fossilCall
// with the configured port as DX.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "util/step_hook.h"

namespace modem {

// The setLineRate parameter for a caller's speed: 8N1 at that rate, the
// 2400 setting for a local caller (0), and 0 for a speed not in the table.
std::uint16_t lineSettingCode(std::uint16_t baudRate);

class FossilPort {
 public:
  FossilPort(platform::Platform& platform, util::StepHook& hook);

  // The port number (PORT) every request carries as DX, 0 until it is set.
  void setPortNumber(std::int16_t port) { port_ = port; }
  // The driver's initialise; true when it answered kInitialised.
  bool openPort();
  // From a successful openPort to releasePort.
  bool isOpen() const { return open_; }
  void setLineRate(std::uint16_t code);
  // DTR low, one second, DTR high, one second. What was sent before
  // crosses the line first (waitLineSettled), so that a modem command is
  // read with DTR up.
  void hangUp();
  void setDtr(bool raised);
  // Each byte offered with transmitNoWait until taken; no carrier check.
  void sendRaw(std::string_view text);
  // The same for text that came from the caller: see offerFromCaller.
  void sendFromCaller(std::string_view text);
  // One offer with transmitNoWait; false when the driver refused the byte.
  bool offer(std::uint8_t byte);
  // One offer of a byte that came from the caller (a typed key, a field of
  // the caller record): a "+" that would be the third in a row on the line
  // is not sent and counts as taken, so that no caller can make the text
  // the door sends into the modem's escape.
  bool offerFromCaller(std::uint8_t byte);
  bool carrierPresent();
  // True when the ring indicator was on at any status request since the
  // last time this was asked (this one included).
  bool takeRingIndication();
  // The port's connection or device is gone for good.
  bool lineGone();
  bool peekReceived();
  std::uint8_t receiveChar();
  void purgeInput();
  // The driver's deinitialise, once what was sent has settled.
  void releasePort();
  // The status says the transmitter is empty.
  bool transmitterEmpty();
  // Polls the status until the transmitter is empty.
  void waitOutputDrained();
  // The drain before a DTR change: the transmitter empty, then what was
  // sent also through whatever stands between the port and the modem (a
  // network server, a relay that batches), so that the caller's last
  // words and a modem string's CR are not cut off.
  void waitLineSettled();
  // The rate the port runs at, as far as the driver can tell; 0 where it
  // cannot.
  std::uint32_t lineRate();
  // Tells the driver that the run ends because the carrier was lost.
  void noteCarrierLost();

  // The driver's own keyboard: a key waiting (left waiting), and the key
  // taken, its scan code in the high byte.
  bool localKeyWaiting();
  std::uint16_t readLocalKey();
  // One character to the local screen through the driver's screen write.
  void writeLocal(std::uint8_t ch);

 private:
  // Waits until the line has settled (see waitLineSettled), asking only
  // the driver's settled test.
  void settle();
  // Offers each byte of text with offerOne until it is taken.
  void sendEach(std::string_view text, bool (FossilPort::*offerOne)(std::uint8_t));

  std::uint16_t call(std::uint16_t ax);
  std::uint16_t status();

  platform::Platform& platform_;
  util::StepHook& hook_;
  std::int16_t port_ = 0;
  bool open_ = false;
  bool ringIndicated_ = false;  // at a status request since the last take
  int plusesInARow_ = 0;        // at the end of what the line took
};

}  // namespace modem
