// Line input from the caller and the local keyboard: editing (DEL taken as
// backspace), echo on both sides, the whole-line time limit, carrier loss
// and the local caller.
#include <gtest/gtest.h>

#include "term/tests/term_rig.h"

namespace {

using term_rig::exitLevelOf;
using term_rig::TermRig;

constexpr std::int16_t kPlain = term::CallerIo::kEchoPlain;
constexpr std::int16_t kMasked = term::CallerIo::kEchoMasked;

struct LineCase {
  const char* name;
  std::int16_t passwordEcho;
  std::string typeAhead;  // from the caller before readLine starts
  std::string localKeys;  // waiting at the local keyboard when it starts
  std::string typed;      // from the caller a tick after it starts
  std::string line;
  std::string localEcho, remoteEcho;
  std::string leftWaiting;
};

const LineCase kLineCases[] = {
    {"letters and Enter", kPlain, "", "", "ab\r", "AB\r", "ab\r", "ab\r", ""},
    {"sixteen characters end the line", kPlain, "", "", "0123456789abcdefXY", "0123456789ABCDEF",
     "0123456789abcdef", "0123456789abcdef", "XY"},
    {"fifteen and Enter", kPlain, "", "", "0123456789abcde\rX", "0123456789ABCDE\r",
     "0123456789abcde\r", "0123456789abcde\r", "X"},
    {"backspace on an empty line is echoed", kPlain, "", "", "\b\r", "\r", "\b\r", "\b\r", ""},
    {"DEL on an empty line is a backspace", kPlain, "", "", "\x7f\r", "\r", "\b\r", "\b\r", ""},
    // The caller's screen loses the character too: backspace, blank,
    // backspace.
    {"backspace removes the last character", kPlain, "", "", "ab\bc\r", "AC\r", "ab\bc\r",
     "ab\b \bc\r", ""},
    {"a number mended with DEL", kPlain, "", "", "217-555-01299\x7f\r", "217-555-0129\r",
     "217-555-01299\b\r", "217-555-01299\b \b\r", ""},
    {"masked echo", kMasked, "", "", "x\by\r", "Y\r", "*\b**", "*\b \b**", ""},
    {"a password mended with DEL", kMasked, "", "",
     "sx\x7f\x7f"
     "ec\r",
     "EC\r", "**\b\b***", "**\b \b\b \b***", ""},
    {"of two local keys only the second counts", kPlain, "", "ab", "\r", "B\r", "b\r", "b\r", ""},
    {"type-ahead is thrown away", kPlain, "zz", "", "k\r", "K\r", "k\r", "k\r", ""},
};

TEST(ReadLine, EditsAndEchoesEachKey) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    TermRig rig;
    rig.config.userTimeout = 60;
    rig.io.passwordEcho = c.passwordEcho;
    rig.world.modem.sendLater(c.typeAhead, 0);
    rig.world.clock.advance(1);
    rig.world.keyboard.type(c.localKeys.c_str());
    rig.world.modem.sendLater(c.typed, 1);
    const std::size_t from = rig.mark();

    EXPECT_EQ(rig.io.readLine(), c.line);
    EXPECT_EQ(rig.io.inputLine, c.line);
    EXPECT_EQ(rig.shownLocally(from), c.localEcho);
    EXPECT_EQ(rig.delivered(), c.remoteEcho);
    std::string waiting;
    for (std::uint8_t key = 0; rig.io.takeLineKey(key);) waiting += static_cast<char>(key);
    EXPECT_EQ(waiting, c.leftWaiting);
  }
}

// A phone number under a dial plan may take twenty characters.
TEST(ReadLine, ALongerLineEndsByItsOwnLength) {
  TermRig rig;
  rig.config.userTimeout = 60;
  rig.world.modem.sendLater("+33 1 23 45 67 89 01XY", 1);
  rig.io.readLine(term::CallerIo::kMaxPlanNumber);
  EXPECT_EQ(rig.io.inputLine, "+33 1 23 45 67 89 01");
  EXPECT_EQ(rig.port.receiveChar(), 'X');
}

TEST(ReadLine, ARefusedEchoIsLostAndNeverBlocks) {
  TermRig rig;
  rig.config.userTimeout = 60;
  rig.world.modem.setTransmitCapacity(1);
  rig.world.modem.sendLater("ab\r", 1);
  rig.io.readLine();
  EXPECT_EQ(rig.io.inputLine, "AB\r");
  // The "b" came while the "a" filled the buffer; Enter's echo waits for
  // the carrier to stay a moment, by when there is room again.
  EXPECT_EQ(rig.delivered(), "a\r");
}

// A caller who types a key every five seconds is still cut off when the
// line as a whole has taken USERTIMEOUT seconds, also across midnight.
TEST(ReadLine, TheTimeLimitCoversTheWholeLine) {
  for (const platform::DateTime start :
       {port_rig::kNoon, platform::DateTime{2026, 12, 20, 23, 59, 30}}) {
    SCOPED_TRACE(start.hour);
    TermRig rig(start);
    rig.config.userTimeout = 60;
    for (std::uint64_t key = 1; key <= 15; ++key) rig.world.modem.sendLater("1", key * 91);
    rig.hook.limitTo(5000);
    const std::uint64_t begun = rig.now();
    const std::size_t from = rig.mark();

    EXPECT_EQ(exitLevelOf([&] { rig.io.readLine(); }), 8);
    EXPECT_GE(rig.io.inputLine.size(), 11u);
    EXPECT_EQ(rig.lastLogEntry(), "  Inactivity - John Caller");
    // 60 s of typing, then the hang-up's two seconds.
    EXPECT_NEAR(static_cast<double>(rig.now() - begun), 1093 + 36, 1);
    // Nothing shown or sent at the end: only the echo of each key taken.
    EXPECT_EQ(rig.shownLocally(from), rig.io.inputLine);
    EXPECT_EQ(rig.world.modem.transcript(), rig.io.inputLine);
    const std::vector<sim::FossilRequest> requests = rig.since(from);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(port_rig::trace({requests.end() - 3, requests.end()}, requests.end()[-3].tick),
              "0600@0 0601@18 0500@36");
  }
}

TEST(ReadLine, CarrierLossEndsTheRun) {
  TermRig rig;
  rig.config.userTimeout = 60;
  rig.world.modem.dropCarrierAfter(50);
  const std::uint64_t begun = rig.now();
  const std::size_t from = rig.mark();
  EXPECT_EQ(exitLevelOf([&] { rig.io.readLine(); }), 9);
  EXPECT_EQ(rig.since(from)[0].tick - begun + 50, rig.since(from).end()[-3].tick - begun);
  EXPECT_EQ(rig.shownLocally(from), "Carrier Lost... Aborting.");
  EXPECT_EQ(rig.lastLogEntry(), "! Lost Carrier John Caller");
  EXPECT_EQ(rig.world.modem.transcript(), "");
  const std::vector<sim::FossilRequest> requests = rig.since(from);
  EXPECT_EQ(port_rig::trace({requests.end() - 3, requests.end()}, requests.end()[-3].tick),
            "0600@0 0601@18 0500@36");
}

TEST(ReadLine, ALocalCallerWaitsWithoutCarrierOrTimeLimit) {
  TermRig rig;
  rig.caller.setBaudRate(0);
  rig.world.modem.dropCarrier();
  int steps = 0;
  rig.hook.onStep = [&] {
    if (++steps == 3000) rig.world.keyboard.type("ok\r");
  };
  const std::uint64_t begun = rig.now();
  const std::size_t from = rig.mark();
  rig.io.readLine();
  EXPECT_EQ(rig.io.inputLine, "OK\r");
  EXPECT_GE(rig.now() - begun, 2999u);
  EXPECT_EQ(rig.shownLocally(from), "ok\r");
  for (const sim::FossilRequest& request : rig.since(from)) {
    EXPECT_NE(request.ax >> 8, 0x03);  // no carrier check
    EXPECT_NE(request.ax >> 8, 0x0B);  // no echo to the port
  }
}

// Headless nobody can answer for a local caller: the time limit and its
// ending hold, as for a remote caller, without a carrier to watch.
TEST(ReadLine, ALocalCallerWithNoKeyboardEndsByInactivity) {
  TermRig rig;
  rig.caller.setBaudRate(0);
  rig.config.userTimeout = 60;
  rig.world.setHeadless(true);
  rig.world.modem.dropCarrier();
  rig.hook.limitTo(5000);
  const std::uint64_t begun = rig.now();
  EXPECT_EQ(exitLevelOf([&] { rig.io.readLine(); }), 8);
  EXPECT_EQ(rig.lastLogEntry(), "  Inactivity - John Caller");
  EXPECT_NEAR(static_cast<double>(rig.now() - begun), 1093 + 36, 1);
}

}  // namespace
