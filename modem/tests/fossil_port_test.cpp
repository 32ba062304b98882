// The port operations as the FOSSIL driver sees them: which requests go
// out, with which port, when, and what the door makes of the answers.
#include "modem/fossil_port.h"

#include <gtest/gtest.h>

#include <set>

#include "modem/tests/port_rig.h"

namespace {

using port_rig::PortRig;
using port_rig::trace;

TEST(FossilPort, EveryRequestCarriesTheConfiguredPort) {
  // Port 1 exposes a request that leaves dx at zero; port 0 exposes one that replaces a zero port
  // number with something else.
  for (std::int16_t portNumber : {1, 0}) {
    SCOPED_TRACE(portNumber);
    PortRig rig;
    rig.port.setPortNumber(portNumber);
    // The rig's constructor has already opened the port, before setPortNumber, so that request
    // must stay ahead of the mark.
    const std::size_t from = rig.mark();
    rig.port.openPort();
    rig.port.setLineRate(modem::lineSettingCode(2400));
    rig.port.sendRaw("AT\r");
    rig.port.waitOutputDrained();
    rig.world.modem.sendLater("OK", 0);
    rig.world.clock.advance(1);
    rig.port.peekReceived();
    rig.port.receiveChar();
    rig.port.carrierPresent();
    rig.port.purgeInput();
    rig.port.hangUp();
    rig.port.releasePort();

    std::set<int> functions;
    for (const sim::FossilRequest& request : rig.since(from)) {
      EXPECT_EQ(request.dx, portNumber) << std::hex << request.ax;
      functions.insert(request.ax >> 8);
    }
    // The function is the high byte of AX, so 0x0601 counts as 06h, and the set folds repeated
    // polls into one entry. Equality fails both when a function disappears and when a new one
    // turns up.
    EXPECT_EQ(functions, (std::set<int>{0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0B, 0x0C}));
  }
}

TEST(FossilPort, LineSettingCodeFollowsTheCallersSpeed) {
  // For the speeds with a code of their own, only the top three bits differ: 0x43 is 010 and 0xA3
  // is 101, both over 00011. Speed 0 gets the 2400 code, while 14400 gives 0, which is distinct
  // from the 0x03 of 19200.
  const struct {
    std::uint16_t baudRate;
    std::uint16_t code;
  } cases[] = {{300, 0x43},   {1200, 0x83}, {2400, 0xA3}, {9600, 0xE3},
               {19200, 0x03}, {0, 0xA3},    {14400, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(modem::lineSettingCode(c.baudRate), c.code) << c.baudRate;
  }
}

TEST(FossilPort, SetLineRateSendsTheCodeAsFunctionZero) {
  PortRig rig;
  const std::size_t from = rig.mark();
  rig.port.setLineRate(0xA3);
  // The base is read after the call, so @0 also proves that setting the rate let no tick pass.
  EXPECT_EQ(trace(rig.since(from), rig.now()), "00A3@0");
  EXPECT_EQ(rig.world.modem.rates(), std::vector<std::uint32_t>{2400});
}

TEST(FossilPort, OpenPortNeedsTheDriversAnswer) {
  for (bool fails : {false, true}) {
    // PortRig would open the port in its constructor, before setFailOpen could take effect, so the
    // world and port are built by hand.
    sim::World world;
    world.modem.setFailOpen(fails);
    util::NoStepHook hook;
    modem::FossilPort port(world.platform(), hook);
    EXPECT_EQ(port.openPort(), !fails);
    ASSERT_EQ(world.requests().size(), 1u);
    EXPECT_EQ(world.requests()[0].ax, 0x0400);
  }
}

TEST(FossilPort, HangUpDropsDtrForASecondAndWaitsAnother) {
  PortRig rig;
  const std::uint64_t start = rig.now();
  const std::size_t from = rig.mark();
  rig.port.hangUp();
  // The status poll comes first because pending output must drain before DTR falls; DTR then stays
  // low for 18 ticks, about a second.
  EXPECT_EQ(trace(rig.since(from), start), "0300@0 0600@0 0601@18");
  // No request marks the end of the second wait, so only the clock shows it: 18 ticks low plus 18
  // after the rise make 36.
  EXPECT_EQ(rig.now() - start, 36u);
  EXPECT_EQ(rig.world.modem.dtrChanges(), (std::vector<bool>{false, true}));
}

// A modem that hangs up on DTR reads nothing while DTR is low: a command
// handed over just before the hang-up reaches it only when it crossed the
// line first.
TEST(FossilPort, HangUpLetsAModemCommandCrossTheLineFirst) {
  PortRig rig;
  // Offline, the modem takes what it receives as commands and not as data for the caller.
  rig.world.modem.setOnline(false);
  rig.port.sendRaw("ATH0\r");
  rig.port.hangUp();
  EXPECT_EQ(rig.world.modem.commands(), std::vector<std::string>{"ATH0"});
}

TEST(FossilPort, SendRawOffersEachByteUntilTaken) {
  PortRig rig;
  // With room for two bytes, tick 0 takes "he" and refuses "l". The refused byte is offered again
  // a tick later, so nothing is lost or reordered.
  rig.world.modem.setTransmitCapacity(2);
  const std::uint64_t start = rig.now();
  const std::size_t from = rig.mark();
  rig.port.sendRaw("hello");
  // No carrier check between the offers: the caller-only route has none.
  EXPECT_EQ(trace(rig.since(from), start), "T@0:he R@0:l T@1:ll R@1:o T@2:o");
  // A byte the driver accepted may still be in its buffer, so the transcript is complete only
  // after the drain.
  rig.port.waitOutputDrained();
  EXPECT_EQ(rig.world.modem.transcript(), "hello");
}

// What the caller typed never puts three "+" in a row on the line, also
// across sends and after the door's own "+"; the door's own text goes as
// it is.
TEST(FossilPort, CallerTextNeverFormsTheEscape) {
  // In a run of "+" the third and later ones from the caller are dropped, and another character
  // starts the count afresh: after the door's "+", the caller's "+ +" passes whole as "++ +".
  const struct {
    const char* own;
    const char* caller;
    const char* onTheLine;
  } cases[] = {
      {"", "+++ATH0", "++ATH0"}, {"", "+++++", "++"}, {"", "+a+++", "+a++"}, {"++", "+", "++"},
      {"+", "+ +", "++ +"},      {"+++", "", "+++"},  {"", "a+b+", "a+b+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.own) + "|" + c.caller);
    PortRig rig;
    rig.port.sendRaw(c.own);
    rig.port.sendFromCaller(c.caller);
    EXPECT_EQ(rig.delivered(), c.onTheLine);
  }
}

TEST(FossilPort, SendRawOfNothingMakesNoRequest) {
  PortRig rig;
  const std::size_t from = rig.mark();
  rig.port.sendRaw("");
  EXPECT_TRUE(rig.since(from).empty());
}

TEST(FossilPort, WaitOutputDrainedPollsUntilTheTransmitterIsEmpty) {
  PortRig rig;
  rig.port.sendRaw("x");
  const std::uint64_t start = rig.now();
  const std::size_t from = rig.mark();
  rig.port.waitOutputDrained();
  const std::vector<sim::FossilRequest> polls = rig.since(from);
  EXPECT_EQ(trace(polls, start), "0300@0 0300@0 0300@1");
  // The first answer proves that the byte was still on its way, so the wait really had something
  // to wait for.
  EXPECT_FALSE(polls.front().answer & platform::fossil::kTransmitterEmpty);
  EXPECT_TRUE(polls.back().answer & platform::fossil::kTransmitterEmpty);
}

TEST(FossilPort, PeekLeavesTheCharacterWaiting) {
  PortRig rig;
  rig.world.modem.sendLater("OK", 0);
  rig.world.clock.advance(1);
  ASSERT_TRUE(rig.port.peekReceived());
  // The second peek would fail if the first had consumed the only character that had arrived.
  ASSERT_TRUE(rig.port.peekReceived());
  EXPECT_EQ(rig.port.receiveChar(), 'O');
  const std::size_t from = rig.mark();
  EXPECT_TRUE(rig.port.peekReceived());
  // A peek's answer carries the character itself, which shows that receiveChar took just the "O".
  EXPECT_EQ(rig.since(from).back().answer, 'K');
  EXPECT_EQ(rig.port.receiveChar(), 'K');
  EXPECT_FALSE(rig.port.peekReceived());
}

TEST(FossilPort, CarrierFollowsTheModem) {
  PortRig rig;
  EXPECT_TRUE(rig.port.carrierPresent());
  // The rig sets the carrier loss delay to 0, so the next check sees the drop without advancing
  // the clock.
  rig.world.modem.dropCarrier();
  EXPECT_FALSE(rig.port.carrierPresent());
}

}  // namespace
