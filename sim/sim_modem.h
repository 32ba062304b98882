// A simulated Hayes modem behind the serial-line interface, with the
// caller at the far end. It answers commands with OK, hangs up when DTR
// drops, plays one scripted outcome per dial, and while online carries
// bytes between the door and the caller. What the door sends leaves the
// line at the next tick; a hang-up before then cuts it off.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_line.h"

namespace sim {

// What the caller's side does: an expect-style script. Each step waits
// until the caller has received its text (since the step before), then
// types its reply, one key a tick; a step may drop the carrier instead, or
// make the line stop taking bytes (a network serial server that froze).
struct CallerStep {
  std::string expect;
  std::string type;
  bool dropCarrier = false;
  bool stopReading = false;
};

// What happens on one dial.
enum class DialOutcome { Connect, Busy, NoDialTone, Voice, Silence, ConnectWithoutCarrier };

class SimModem : public platform::SerialLine {
 public:
  explicit SimModem(platform::Clock& clock);

  // Set-up, before the run.
  void setCallerScript(std::vector<CallerStep> steps) { script_ = std::move(steps); }
  void setDialOutcomes(std::vector<DialOutcome> outcomes) { outcomes_ = std::move(outcomes); }
  void setOnline(bool online) { online_ = carrier_ = online; }
  void setTransmitCapacity(std::size_t bytes) { capacity_ = bytes; }
  void setFailOpen(bool fail) { failOpen_ = fail; }
  // From now on nothing the door sends leaves the line.
  void stopReading() { stalled_ = true; }

  // What the caller received while online, and what reached the modem in
  // command mode.
  const std::string& transcript() const { return transcript_; }
  const std::vector<std::string>& commands() const { return commands_; }
  const std::vector<std::uint32_t>& rates() const { return rates_; }
  const std::vector<bool>& dtrChanges() const { return dtr_; }
  int purges() const { return purges_; }
  bool isOpen() const { return open_; }
  // The caller's side hangs up or the line drops.
  void dropCarrier();
  void dropCarrierAfter(std::uint64_t delayTicks);
  // Bytes from the modem to the door after a delay (an answer).
  void sendLater(const std::string& text, std::uint64_t delayTicks);
  // Lets time-driven events happen (called as the clock moves).
  void tick();
  // The first tick at which something happens on the line: the door's
  // bytes leave it, the caller types, a scheduled event is due; none when
  // nothing will.
  std::optional<std::uint64_t> nextChange() const;

  bool open() override;
  void close() override { open_ = false; }
  void setRate(std::uint32_t bitsPerSecond) override { rates_.push_back(bitsPerSecond); }
  void setDtr(bool raised) override;
  bool carrier() override { return carrier_ && !givenUp_; }
  bool offer(std::uint8_t byte) override;
  bool transmitterEmpty() override { return givenUp_ || pendingOut_ == 0; }
  std::size_t backlog() override { return givenUp_ ? 0 : pendingOut_; }
  std::optional<std::uint8_t> peek() override;
  std::optional<std::uint8_t> receive() override;
  void purgeInput() override;
  void giveUp(const std::string& why) override;
  std::string problem() const override { return problem_; }

 private:
  void fromDoor(std::uint8_t byte);
  void commandByte(std::uint8_t byte);
  void dial();
  void schedule(std::uint64_t delayTicks, std::function<void()> event);
  void callerTypes();

  platform::Clock& clock_;
  std::vector<CallerStep> script_;
  std::size_t step_ = 0;
  std::size_t matchFrom_ = 0;
  std::vector<DialOutcome> outcomes_;
  std::size_t dials_ = 0;
  bool open_ = false, failOpen_ = false, online_ = false, carrier_ = false, dtrRaised_ = true;
  bool stalled_ = false, givenUp_ = false;
  std::string problem_;
  std::size_t capacity_ = 0;    // 0: never refuses
  std::size_t pendingOut_ = 0;  // sent since the last tick: not on the line yet
  std::deque<std::uint8_t> toDoor_;
  std::string typing_;
  std::string commandLine_;
  std::string transcript_;
  std::vector<std::string> commands_;
  std::vector<std::uint32_t> rates_;
  std::vector<bool> dtr_;
  int purges_ = 0;
  struct Event {
    std::uint64_t at;
    std::function<void()> run;
  };
  std::vector<Event> events_;
};

}  // namespace sim
