// tscheck --modem against a modem played on the far end of a tty line:
// one that answers OK and lists the settings the call-back needs, one
// that lists others, one that refuses MODEMINIT or AT&V, and one that
// answers nothing; and the reading of settings listings.
#include "tscheck/modem_talk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/serial/tests/tty_rig.h"
#include "tscheck/config_check.h"

namespace tscheck {
namespace {

using platform::testing::Bytes;
using platform::testing::PtyPair;

// A modem on the master side of the pty: each command line (up to its CR)
// gets the answer given for it, until the modem is let go.
class PlayedModem {
 public:
  using Answer = std::function<std::string(const std::string& command)>;
  // The pty is held by reference and must outlive this object. The thread starts running inside
  // the constructor, before the caller has the object.
  PlayedModem(PtyPair& pty, Answer answer)
      : pty_(pty), answer_(std::move(answer)), thread_([this] { run(); }) {}
  // The flag must be set before the join, or run() would never leave its loop and the join would
  // wait for ever. A std::thread destroyed while still joinable ends the program.
  ~PlayedModem() {
    stop_ = true;
    thread_.join();
  }
  // Returns a copy taken under the lock, since the thread may be adding bytes at the same moment.
  std::string received() {
    std::lock_guard<std::mutex> guard(mutex_);
    return received_;
  }

 private:
  void run() {
    // Kept across reads, so a command that arrives in pieces, "AT" and then "Z\r", is still
    // answered once, as "ATZ".
    std::string command;
    while (!stop_) {
      const Bytes bytes = pty_.readNow();
      if (bytes.empty()) {
        // A short sleep keeps the loop from spinning on an idle line, while stop_ is still looked
        // at every few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      for (std::uint8_t byte : bytes) {
        // The lock is held to the end of this byte's turn, through the answer and its writing. An
        // answer function must therefore not call received(), which would lock the same mutex
        // again on this thread.
        std::lock_guard<std::mutex> guard(mutex_);
        received_ += static_cast<char>(byte);
        if (byte != '\r') {
          command += static_cast<char>(byte);
          continue;
        }
        // The command is passed without its CR, so answers compare with "AT&V" and not "AT&V\r".
        const std::string answer = answer_(command);
        command.clear();
        // An empty answer plays a silent modem: nothing at all is written.
        if (!answer.empty()) pty_.write(Bytes(answer.begin(), answer.end()));
      }
    }
  }

  PtyPair& pty_;
  Answer answer_;
  std::mutex mutex_;
  std::string received_;
  // Atomic, because the destructor sets it on one thread while run() reads it on another.
  std::atomic<bool> stop_ = false;
  // Must stay the last member: members are built in the order declared, and run() uses all the
  // others as soon as the thread starts.
  std::thread thread_;
};

// "atz" is in small letters on purpose of the comparison below: the modem must receive "ATZ", with
// the bar sent as CR.
const std::string kConfig =
    "SYSOPNAME Sam Sysop\r\nPORT 0\r\nMODEMRESET atz|\r\nMODEMINIT AT&C1&D2S0=0|\r\n"
    "SLOWMODEM OFF\r\n";
// The stored profile contradicts the active one (V0, &C0, &D0, S0 of 2), so a reader that went on
// past the active profile would give other settings and fail the tests.
const std::string kListing =
    "\r\nACTIVE PROFILE:\r\nB1 E0 L1 M1 N1 Q0 T V1 W0 X4 Y0 &C1 &D2 &G0 &J0 &K3 &Q5 &R1 &S0\r\n"
    "S00:000 S01:000 S02:043 S03:013\r\n\r\nSTORED PROFILE 0:\r\nV0 &C0 &D0 S00:002\r\n\r\nOK\r\n";

std::string answerAll(const std::string& command, const std::string& listing) {
  return command == "AT&V" ? listing : "\r\nOK\r\n";
}

// The COM1 reports tscheck --modem gives for a modem, over a line whose
// modem lines read bits.
std::vector<std::string> modemReports(const PlayedModem::Answer& answer, int bits,
                                      std::string* received = nullptr,
                                      const std::string& config = kConfig) {
  // Declared before the modem and so destroyed after it: the modem's thread is joined while the
  // pty still exists.
  PtyPair pty;
  platform::testing::ScratchPlaces places;
  PlayedModem modem(pty, answer);
  const PortProbe unused = [](const platform::PortSetting&) { return PortOutcome{}; };
  // The inner config is the parsed DoorConfig and hides the outer one, which is the
  // configuration's text.
  const ModemProbe talk = [&](const platform::PortSetting&, std::uint32_t rate,
                              const config::DoorConfig& config) {
    auto lines = std::make_unique<platform::testing::StandInModemLines>();
    // The bits must be set before the move below, which leaves this pointer null.
    lines->bits_ = bits;
    platform::TtyLine line(pty.slavePath(), std::move(lines), places.places());
    return probeLine(line, [&](platform::SerialLine& open, PortOutcome& outcome) {
      open.setRate(rate);
      outcome.modem = talkToModem(open, config, 9);
    });
  };
  std::vector<std::string> reports;
  for (const Report& report : checkConfig(config, {}, unused, talk)) {
    // "COM1: " is six characters; they are cut off so that the expected texts start with the
    // message itself.
    if (report.text.starts_with("COM1: ")) reports.push_back(report.text.substr(6));
  }
  // Read only once checkConfig has returned, with the modem still alive.
  if (received) *received = modem.received();
  return reports;
}

TEST(ModemTalk, WhatTheModemAnsweredAndListsIsTold) {
  const struct {
    const char* name;
    PlayedModem::Answer answer;
    int bits;
    std::vector<std::string> reports;  // after the talk's first note
  } cases[] = {
      {"answers OK, lists the needed settings",
       [](const std::string& command) { return answerAll(command, kListing); },
       TIOCM_DTR,
       {"MODEMRESET \"ATZ<0x0D>\": the modem answered \"OK\"",
        "MODEMINIT \"AT&C1&D2S0=0<0x0D>\": the modem answered \"OK\"",
        "AT&V \"AT&V<0x0D>\": the modem answered \"ACTIVE PROFILE: / B1 E0 L1 M1 N1 Q0 T V1 W0 "
        "X4 Y0 &C1 &D2 &G0 &J0 &K3 &Q5 &R1 &S0 / S00:000 S01:000 S02:043 S03:013 / STORED "
        "PROFILE 0: / V0 &C0 &D0 S00:002 / OK\"",
        "the modem answered OK at 2400 bit/s", "carrier detect is off, the ring line is off",
        "the modem's settings (AT&V) hold &C1, &D2, S0=0, V1"}},
      {"lists other settings, rings",
       [](const std::string& command) {
         // S0 is written "S00=002" here and "S00:000" in kListing; both forms must be read, this
         // one as S0=2.
         return answerAll(command, "\r\nE1 V1 &C0 &D0\r\nS00=002\r\nOK\r\n");
       },
       TIOCM_DTR | TIOCM_RNG,
       {"MODEMRESET \"ATZ<0x0D>\": the modem answered \"OK\"",
        "MODEMINIT \"AT&C1&D2S0=0<0x0D>\": the modem answered \"OK\"",
        "AT&V \"AT&V<0x0D>\": the modem answered \"E1 V1 &C0 &D0 / S00=002 / OK\"",
        "the modem answered OK at 2400 bit/s", "carrier detect is off, the ring line is on",
        "the modem's settings (AT&V) show &C0: carrier detect does not follow the call, so every "
        "call-back is refused; set &C1 in MODEMINIT",
        "the modem's settings (AT&V) show &D0: the modem does not hang up when DTR drops; the "
        "door then needs the escape, or calls nobody; set &D2 in MODEMINIT",
        "the modem's settings (AT&V) show S0=2: the modem answers incoming calls itself, and a "
        "ring before the dial fails the attempt; set S0=0 in MODEMINIT",
        "the modem's settings (AT&V) hold V1"}},
      {"refuses MODEMINIT and AT&V",
       [](const std::string& command) {
         // This modem echoes each command before its answer. "ATZ / OK" is quoted with the echo,
         // and the ERROR must be found behind it.
         return command == "ATZ" ? "ATZ\r\nOK\r\n" : command + "\r\nERROR\r\n";
       },
       TIOCM_DTR,
       {"MODEMRESET \"ATZ<0x0D>\": the modem answered \"ATZ / OK\"",
        "MODEMINIT \"AT&C1&D2S0=0<0x0D>\": the modem answered \"AT&C1&D2S0=0 / ERROR\"",
        "the modem answered ERROR to MODEMINIT: it refuses a command in it, and the rest of that "
        "command line is not done",
        "AT&V \"AT&V<0x0D>\": the modem answered \"AT&V / ERROR\"",
        "carrier detect is off, the ring line is off",
        "the modem did not list its settings (AT&V answered ERROR): check &C1, &D2, S0=0 and V1 "
        "in its manual"}},
      {"answers in digits",
       [](const std::string& command) {
         // In digits 0 means OK and ends with a bare CR, so the listing closes with "0" in place
         // of "OK".
         return command == "AT&V" ? "E0 V0 &C1 &D2 S0=0\r0\r" : "0\r";
       },
       TIOCM_DTR,
       {"MODEMRESET \"ATZ<0x0D>\": the modem answered \"0\"",
        "MODEMINIT \"AT&C1&D2S0=0<0x0D>\": the modem answered \"0\"",
        "AT&V \"AT&V<0x0D>\": the modem answered \"E0 V0 &C1 &D2 S0=0 / 0\"",
        "the modem answered OK at 2400 bit/s, in digits (V0), which the modem strings do not "
        "set: the door reads BUSY, NO DIAL TONE and VOICE as words; set V1 (or V0, and the door "
        "reads the codes) in MODEMINIT",
        "carrier detect is off, the ring line is off",
        "the modem's settings (AT&V) show V0: the modem answers in digits, and the door reads "
        "BUSY, NO DIAL TONE and VOICE as words; set V1 in MODEMINIT",
        "the modem's settings (AT&V) hold &C1, &D2, S0=0"}},
      {"answers nothing",
       [](const std::string&) { return std::string(); },
       TIOCM_DTR,
       {"MODEMRESET \"ATZ<0x0D>\": no answer", "MODEMINIT \"AT&C1&D2S0=0<0x0D>\": no answer",
        "AT&V \"AT&V<0x0D>\": no answer",
        "no answer: wrong port, rate or cable (nothing came back at 2400 bit/s)",
        "carrier detect is off, the ring line is off",
        "the modem did not list its settings (no OK to AT&V): check &C1, &D2, S0=0 and V1 in "
        "its manual"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string received;
    std::vector<std::string> reports = modemReports(c.answer, c.bits, &received);
    // Stops here on an empty list, since front() and begin() + 1 below need at least one report.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(),
              "talking to the modem at 2400 bit/s (the rate the door sets for a local caller, as "
              "no caller record was read)");
    EXPECT_EQ(std::vector<std::string>(reports.begin() + 1, reports.end()), c.reports);
    // The same three commands are expected in every case, so neither an ERROR nor silence ends the
    // talk early.
    EXPECT_EQ(received, "ATZ\rAT&C1&D2S0=0\rAT&V\r") << "as the door sends the strings";
  }
}

// The modem answers as in the digits case above, but here MODEMINIT itself sets V0, so V0 is
// listed among the settings that hold instead of being reported as one to change.
TEST(ModemTalk, DigitsTheModemStringsAskForAreNoFault) {
  const std::vector<std::string> reports = modemReports(
      [](const std::string& command) {
        return command == "AT&V" ? "E0 V0 &C1 &D2 S0=0\r0\r" : "0\r";
      },
      TIOCM_DTR, nullptr, "PORT 0\r\nMODEMRESET atz|\r\nMODEMINIT ATV0&C1&D2S0=0|\r\n");
  EXPECT_THAT(reports, testing::Contains("the modem answered OK at 2400 bit/s, in digits (V0), as "
                                         "the modem strings set it: the door reads its codes"));
  EXPECT_THAT(reports, testing::Contains("the modem's settings (AT&V) hold &C1, &D2, S0=0, V0"));
}

// The modem would answer everything well, so only the carrier bit can be what keeps the talk from
// starting.
TEST(ModemTalk, NothingGoesToALineWithCarrier) {
  std::string received;
  EXPECT_EQ(modemReports([](const std::string& command) { return answerAll(command, kListing); },
                         TIOCM_DTR | TIOCM_CAR, &received),
            (std::vector<std::string>{
                "talking to the modem at 2400 bit/s (the rate the door sets for a local caller, "
                "as no caller record was read)",
                "carrier detect is on: a call may be up, so nothing was sent to the modem (a "
                "modem that holds carrier detect on, &C0, refuses every call-back too)"}));
  // The report alone would not prove it; this shows that not one byte reached the modem.
  EXPECT_EQ(received, "");
}

// The expected values stand in the order &C, &D, S0, V. "S000:005" reads as S0 of 5 whatever its
// leading zeros, and S01 is not taken for it. A bare "&D" gives no value, and a listing with only
// a stored profile gives none at all.
TEST(ModemTalk, TheActiveProfileOfAListingIsRead) {
  const struct {
    const char* listing;
    ListedSettings settings;
  } cases[] = {
      {kListing.c_str(), {1, 2, 0, 1}},
      {"E1 Q0 V0 &C1 &D3 S0=1", {1, 3, 1, 0}},
      {"S01:000 S000:005 &D", {std::nullopt, std::nullopt, 5, std::nullopt}},
      {"STORED PROFILE 0: &C1 &D2", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listedSettings(c.listing), c.settings) << c.listing;
  }
}

}  // namespace
}  // namespace tscheck
