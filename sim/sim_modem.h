// A simulated Hayes modem behind the serial-line interface, with the
// caller at the far end. It can be set as real modems are set: DTR obeyed
// or ignored, carrier detect following the carrier or forced on, the
// escape to command mode by guard time, by TIES or not at all, auto-answer
// of incoming calls. What the door sends crosses the line at the line's
// rate (ten bits a byte); in command mode a command starts at any "AT" of
// what arrives and ends at CR. One scripted outcome is played per dial;
// while online the modem carries bytes between the door and the caller.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modem/hayes.h"
#include "platform/clock.h"
#include "platform/serial/serial_line.h"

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

// What happens on one dial. A connecting call rings first.
enum class DialOutcome {
  Connect,
  Busy,
  NoDialTone,
  Voice,
  Silence,
  ConnectWithoutCarrier,
  NoCarrier,
  NoAnswer
};

// How the modem leaves data mode on "+++" from the door.
enum class Escape {
  GuardTime,  // a second of silence, "+++", a second of silence
  Ties,       // "+++AT" and a command, with no guard time
  None,
};

// The settings that matter for a hang-up and a call-back, as ATZ restores
// them (the stored profile).
struct ModemProfile {
  int dtrMode = 2;             // &D0 ignores DTR, &D1 escapes on a drop, &D2 hangs up
  bool carrierFollows = true;  // &C1; &C0 reports carrier detect always on
  Escape escape = Escape::GuardTime;
  int autoAnswer = 0;   // S0: answer an incoming call at that ring, never at 0
  bool verbose = true;  // V1 answers in texts, V0 in numeric codes
  // S10, tenths of a second: how long the far side's carrier must be gone
  // before the modem gives the call up, says NO CARRIER and takes commands.
  int carrierLossDelay = 14;
  bool quiet = false;  // Q1: no results at all
};

class SimModem : public platform::SerialLine {
 public:
  explicit SimModem(platform::Clock& clock);

  // Set-up, before the run.
  void setCallerScript(std::vector<CallerStep> steps) { script_ = std::move(steps); }
  void setDialOutcomes(std::vector<DialOutcome> outcomes) { outcomes_ = std::move(outcomes); }
  // A call is up (the caller online in data mode), or none is.
  void setOnline(bool online);
  // The stored profile, which is also the one in force.
  void setProfile(const ModemProfile& profile) { stored_ = active_ = profile; }
  const ModemProfile& profile() const { return active_; }
  // Ticks by which carrier detect falls after the "NO CARRIER" of a far
  // side that hung up (a server that reports line changes late).
  void setResultLead(std::uint64_t ticks) { resultLead_ = ticks; }
  // Bytes the transmit buffer holds; 0: it never refuses one.
  void setTransmitCapacity(std::size_t bytes) { capacity_ = bytes; }
  void setFailOpen(bool fail) { failOpen_ = fail; }
  // From now on nothing the door sends leaves the line.
  void stopReading() { stalled_ = true; }
  // The connection to the port is gone (a server that died, a device
  // unplugged): no carrier, what is sent is swallowed.
  void loseLine(const std::string& why);

  // What the caller received while online; every byte that reached the
  // modem in command mode, and the command lines it executed.
  const std::string& transcript() const { return transcript_; }
  const std::string& commandText() const { return commandText_; }
  const std::vector<std::string>& commands() const { return commands_; }
  // The command lines among them made of text the door sent while carrier
  // detect was on: dialogue that reached command mode, such as the line in
  // flight when the far side hung up.
  const std::vector<std::string>& strayCommands() const { return strayCommands_; }
  const std::vector<std::uint32_t>& rates() const { return rates_; }
  const std::vector<bool>& dtrChanges() const { return dtr_; }
  int purges() const { return purges_; }
  int ringsReported() const { return rings_; }
  // No call up, no dial going on, not off-hook.
  bool onHook() const { return onHookIdle(); }
  bool isOpen() const { return open_; }
  // The far side hangs up: the modem answers "NO CARRIER" and goes to
  // command mode; carrier detect falls resultLead ticks later.
  void dropCarrier();
  void dropCarrierAfter(std::uint64_t delayTicks);
  // Someone calls in after a delay and lets the line ring rings times, a
  // ring every period ticks: the ring indicator is on for the first two
  // seconds of each, and the modem reports RING at its start while the
  // line is on-hook with DTR up; it answers at the S0-th ring. A modem that
  // goes off-hook (a dial) while the call rings picks that call up
  // (glare): the caller who called in is then online.
  void callIn(std::uint64_t delayTicks, int rings = 1,
              std::uint64_t period = static_cast<std::uint64_t>(6 * platform::kTicksPerSecond));
  // The ring indicator reads on for ticks from now with no call ringing
  // (a cable that ties it to another line, a server that reports it
  // wrongly).
  void holdRingIndicator(std::uint64_t ticks) { riOffAt_ = clock_.ticks() + ticks; }
  // Bytes from the modem to the door after a delay (an answer).
  void sendLater(const std::string& text, std::uint64_t delayTicks);
  // Lets time-driven events happen (called as the clock moves).
  void tick();
  // The first tick at which something happens on the line: the door's
  // bytes arrive at the modem, the caller types, a scheduled event is due;
  // none when nothing will.
  std::optional<std::uint64_t> nextChange() const;

  platform::Outcome open() override;
  void close() override { open_ = false; }
  void setRate(std::uint32_t bitsPerSecond) override;
  std::uint32_t knownRate() override { return rate_; }
  void setDtr(bool raised) override;
  bool carrier() override;
  bool offer(std::uint8_t byte) override;
  bool transmitterEmpty() override { return lost() || inFlight_.empty(); }
  std::size_t backlog() override { return lost() ? 0 : inFlight_.size(); }
  std::optional<std::uint8_t> peek() override;
  std::optional<std::uint8_t> receive() override;
  void purgeInput() override;
  void giveUp(const std::string& why) override;
  bool gone() const override { return lost(); }
  bool ringIndicated() override;
  platform::Outcome health() const override { return platform::lineHealth(problem_); }

 private:
  struct Byte {
    std::uint8_t value;
    double arrivesAt;  // in ticks, fractional
    bool withCarrier;  // sent while carrier detect was on
  };
  struct Event {
    std::uint64_t at;
    std::function<void()> run;
  };

  bool lost() const { return givenUp_ || lineLost_; }
  // A byte of the door's that has crossed the line.
  void arrive(const Byte& byte);
  void dataByte(const Byte& byte);
  void watchGuardTimeEscape(const Byte& byte);
  void watchTiesEscape(std::uint8_t byte);
  void callerSees(std::uint8_t byte);
  void enterCommandMode();
  // The Hayes command parser and the commands (sim_modem_commands.cpp).
  void commandByte(const Byte& byte);
  void execute(const std::string& line);
  bool runsOnline(char letter);
  bool executeOne(const modem::hayes::Command& command);
  bool setAmpersand(char letter, int value);
  // H1: off-hook; a ringing call is picked up and nobody speaks.
  void goOffHook();
  void dial();
  void hangUpCall();
  void answer();
  void connect();
  // A result, in texts or numeric codes as V sets it: after a moment, or
  // at once.
  void reply(const std::string& text) { sendLater(resultText(text), 1); }
  void result(const std::string& text) { sendNow(resultText(text)); }
  std::string resultText(const std::string& text) const;
  // Bytes from the modem to the door at once.
  void sendNow(const std::string& text);
  void ring(int left, std::uint64_t period);
  // The far side's carrier gone for S10: the call is given up.
  void giveUpCall();
  bool onHookIdle() const { return !callUp_ && !offHook_ && !dialling_; }
  void schedule(std::uint64_t delayTicks, std::function<void()> event);
  void callerTypes();

  platform::Clock& clock_;
  std::vector<CallerStep> script_;
  std::size_t step_ = 0;
  std::size_t matchFrom_ = 0;
  std::vector<DialOutcome> outcomes_;
  std::size_t dials_ = 0;
  ModemProfile stored_, active_;
  bool open_ = false, failOpen_ = false, dtrRaised_ = true;
  bool stalled_ = false, givenUp_ = false, lineLost_ = false;
  // The call: up, carried in data mode (else online command mode), and
  // what carrier detect says of it.
  bool callUp_ = false, dataMode_ = false, carrierDetect_ = false;
  bool offHook_ = false, dialling_ = false;
  // The far side has hung up; the modem has not given the call up yet.
  bool farSideGone_ = false;
  // An incoming call rings (between its rings too); the ring indicator
  // has been on since the door last looked, and is on until riOffAt_.
  bool incoming_ = false, riSeen_ = false;
  std::uint64_t riOffAt_ = 0;
  int ringsOfCall_ = 0;
  std::uint64_t resultLead_ = 0;
  std::string problem_;
  std::uint32_t rate_ = 2400;
  std::size_t capacity_ = 0;
  std::deque<Byte> inFlight_;
  double lineFreeAt_ = 0;
  // The escapes: pluses in a row after silence, the time of the last data
  // byte, the last bytes for TIES.
  int pluses_ = 0;
  double lastDataAt_ = -1e9;
  std::string recentData_;
  std::deque<std::uint8_t> toDoor_;
  std::string typing_;
  modem::hayes::CommandLineReader lines_;
  bool previousStray_ = false, lineStray_ = false;
  std::string transcript_;
  std::string commandText_;
  std::vector<std::string> commands_;
  std::vector<std::string> strayCommands_;
  std::vector<std::uint32_t> rates_;
  std::vector<bool> dtr_;
  int purges_ = 0, rings_ = 0;
  std::vector<Event> events_;
};

}  // namespace sim
