// The FOSSIL driver over serial lines: each function the door uses, the
// port in DX choosing the line, a port that is not open or gone, a line
// whose output stalls, and what the sysop is told.
#include "platform/fossil_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace platform {
namespace {

struct LineState {
  bool opens = true;
  bool open = false;
  std::uint32_t rate = 0;
  bool dtr = true;
  bool carrier = false;
  bool accepts = true;
  bool transmitterEmpty = true;
  std::deque<std::uint8_t> received;
  std::string sent;
  std::string problem;
  std::size_t backlog = 0;
  std::string givenUpFor;
  bool lost = false;  // the device or connection went
  bool settled = true;
  int settledAsked = 0;
  std::chrono::seconds stallLimit{0};
};

class FakeLine : public SerialLine {
 public:
  explicit FakeLine(LineState& state) : s_(state) {}
  Outcome open() override {
    s_.open = s_.opens;
    return s_.open ? Outcome() : Outcome::failed(s_.problem);
  }
  void close() override { s_.open = false; }
  void setRate(std::uint32_t bitsPerSecond) override { s_.rate = bitsPerSecond; }
  void setDtr(bool raised) override { s_.dtr = raised; }
  bool carrier() override { return s_.carrier; }
  bool offer(std::uint8_t byte) override {
    if (s_.accepts) s_.sent += static_cast<char>(byte);
    return s_.accepts;
  }
  bool transmitterEmpty() override { return s_.transmitterEmpty; }
  bool settled() override {
    ++s_.settledAsked;
    return s_.settled;
  }
  std::size_t backlog() override { return s_.backlog; }
  void setStallLimit(std::chrono::seconds limit) override { s_.stallLimit = limit; }
  void giveUp(const std::string& why) override { s_.givenUpFor = why; }
  bool gone() const override { return s_.lost || !s_.givenUpFor.empty(); }
  std::optional<std::uint8_t> peek() override {
    if (s_.received.empty()) return std::nullopt;
    return s_.received.front();
  }
  std::optional<std::uint8_t> receive() override {
    auto byte = peek();
    if (byte) s_.received.pop_front();
    return byte;
  }
  void purgeInput() override { s_.received.clear(); }
  Outcome health() const override { return lineHealth(s_.problem); }

 private:
  LineState& s_;
};

class FossilDriverTest : public ::testing::Test {
 protected:
  std::uint16_t call(std::uint16_t ax, std::uint16_t port = 0) { return driver.call(ax, port); }
  bool carrier(std::uint16_t port = 0) { return call(0x0300, port) & fossil::kCarrier; }

  LineState ports[2];
  int factoryCalls = 0;
  Keyboard keyboard;
  TextScreen screen;
  VirtualClock clock;
  LineFossil driver{[this](int port) -> std::unique_ptr<SerialLine> {
                      ++factoryCalls;
                      if (port > 1) return nullptr;
                      return std::make_unique<FakeLine>(ports[port]);
                    },
                    keyboard, screen, clock};
};

TEST_F(FossilDriverTest, InitialiseAnswers1954OnlyForALineThatOpens) {
  EXPECT_EQ(call(0x0400, 1), fossil::kInitialised);
  EXPECT_TRUE(ports[1].open);
  EXPECT_FALSE(ports[0].open);
  EXPECT_EQ(call(0x0400, 1), fossil::kInitialised);
  EXPECT_EQ(factoryCalls, 1);  // taken once, not opened again

  ports[0].opens = false;
  EXPECT_NE(call(0x0400, 0), fossil::kInitialised);
  EXPECT_NE(call(0x0400, 7), fossil::kInitialised);
}

TEST_F(FossilDriverTest, LineSettingSelectsTheRate) {
  const std::pair<std::uint8_t, std::uint32_t> cases[] = {{0x43, 300},   {0x63, 600},  {0x83, 1200},
                                                          {0xA3, 2400},  {0xC3, 4800}, {0xE3, 9600},
                                                          {0x03, 19200}, {0x23, 38400}};
  call(0x0400);
  for (const auto& [code, rate] : cases) {
    call(0x0000 | code);
    EXPECT_EQ(ports[0].rate, rate) << int{code};
  }
}

TEST_F(FossilDriverTest, StatusCarrierAndTransmitter) {
  call(0x0400);
  ports[0].transmitterEmpty = false;
  EXPECT_EQ(call(0x0300) & (fossil::kCarrier | fossil::kTransmitterEmpty), 0);
  ports[0].carrier = true;
  ports[0].transmitterEmpty = true;
  EXPECT_EQ(call(0x0300) & (fossil::kCarrier | fossil::kTransmitterEmpty),
            fossil::kCarrier | fossil::kTransmitterEmpty);
}

TEST_F(FossilDriverTest, TransmitReceivePeekPurgeAndDtr) {
  call(0x0400);
  EXPECT_NE(call(0x0B00 | 'A'), 0);
  ports[0].accepts = false;
  EXPECT_EQ(call(0x0B00 | 'B'), 0);  // refused: the door offers it again
  EXPECT_EQ(ports[0].sent, "A");

  ports[0].received = {'O', 'K'};
  EXPECT_EQ(call(0x0C00), 'O');
  EXPECT_EQ(call(0x0200) & 0xFF, 'O');
  EXPECT_EQ(call(0x0C00), 'K');
  call(0x0A00);
  EXPECT_EQ(call(0x0C00), fossil::kNothing);

  call(0x0600);
  EXPECT_FALSE(ports[0].dtr);
  call(0x0601);
  EXPECT_TRUE(ports[0].dtr);
}

TEST_F(FossilDriverTest, EachPortReachesItsOwnLine) {
  call(0x0400, 0);
  call(0x0400, 1);
  ports[1].carrier = true;
  call(0x0B00 | '1', 1);
  call(0x0B00 | '0', 0);
  EXPECT_EQ(ports[0].sent, "0");
  EXPECT_EQ(ports[1].sent, "1");
  EXPECT_FALSE(carrier(0));
  EXPECT_TRUE(carrier(1));
}

TEST_F(FossilDriverTest, APortNotOpenHasNoCarrierAndSwallowsOutput) {
  ports[0].carrier = true;
  EXPECT_FALSE(carrier());
  EXPECT_NE(call(0x0300) & fossil::kTransmitterEmpty, 0);
  EXPECT_NE(call(0x0B00 | 'x'), 0);
  EXPECT_EQ(call(0x0C00), fossil::kNothing);

  call(0x0400);
  EXPECT_TRUE(carrier());
  call(0x0500);  // de-initialised: the line is closed and let go
  EXPECT_FALSE(ports[0].open);
  EXPECT_FALSE(carrier());
  EXPECT_EQ(ports[0].sent, "");
}

// What the sysop is told after the run: ports that did not open, and lines
// with a problem, also once they were let go.
TEST_F(FossilDriverTest, KeepsTheProblemsOfEachPort) {
  ports[0].opens = false;
  ports[0].problem = "/dev/ttyUSB0: Permission denied";
  call(0x0400, 0);
  call(0x0400, 7);
  call(0x0400, 1);
  EXPECT_EQ(driver.problems(), (std::vector<std::string>{"COM1: /dev/ttyUSB0: Permission denied",
                                                         "COM8: could not be opened"}));
  ports[1].problem = "lost";
  EXPECT_EQ(driver.problems().back(), "COM2: lost");
  call(0x0500, 1);
  ports[1].problem = "";
  EXPECT_EQ(driver.problems().back(), "COM2: lost");
  EXPECT_EQ(driver.problems().size(), 3u);
}

// Output that waits (a byte refused, a transmitter not empty) for a minute
// with nothing moving gives the line up; output that moves, however
// slowly, does not: a falling backlog, a byte taken, a drained transmitter.
TEST_F(FossilDriverTest, GivesUpALineWhoseOutputStallsForAMinute) {
  enum class Moves { never, backlogFalls, everyFiftySeconds };
  struct Case {
    const char* name;
    bool refuses;  // else the transmitter never empties
    int looks;     // how often the door looks, a second apart
    Moves moves;
    bool givenUp;
  };
  const Case cases[] = {
      {"refused for a minute", true, 61, Moves::never, true},
      {"not drained for a minute", false, 61, Moves::never, true},
      {"refused for 59 seconds", true, 60, Moves::never, false},
      {"a slow line drains", false, 200, Moves::backlogFalls, false},
      {"a byte taken now and then", true, 200, Moves::everyFiftySeconds, false},
      {"drained now and then", false, 200, Moves::everyFiftySeconds, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineState line;
    VirtualClock time;
    LineFossil fossil([&](int) { return std::make_unique<FakeLine>(line); }, keyboard, screen,
                      time);
    fossil.call(0x0400, 0);
    line.backlog = 1000;
    const std::uint64_t start = time.ticks();
    for (int look = 1; look <= c.looks && line.givenUpFor.empty(); ++look) {
      const bool moves = c.moves == Moves::everyFiftySeconds && look % 50 == 0;
      line.accepts = !c.refuses || moves;
      line.transmitterEmpty = moves;
      fossil.call(c.refuses ? 0x0B00 | 'x' : 0x0300, 0);
      time.advance(start + static_cast<std::uint64_t>(std::ceil(look * kTicksPerSecond)) -
                   time.ticks());
      if (c.moves == Moves::backlogFalls) --line.backlog;
    }
    EXPECT_EQ(line.givenUpFor.empty(), !c.givenUp);
    if (c.givenUp) {
      EXPECT_EQ(line.givenUpFor, "took no byte and sent nothing for 60 seconds; taken as lost");
    }
  }
}

// The door may stall in a wait that asks the line nothing (a fixed pause):
// idling wakes at the stall's end and gives the line up there.
TEST_F(FossilDriverTest, IdlingGivesUpAStalledLineAtItsTime) {
  call(0x0400);
  ports[0].transmitterEmpty = false;
  call(0x0300);
  WaitSet set;
  driver.prepareWait(set);
  const std::uint64_t due = set.earliestTick();
  EXPECT_EQ(due, clock.ticks() + static_cast<std::uint64_t>(std::ceil(60 * kTicksPerSecond)));
  clock.advance(due - clock.ticks() - 1);
  driver.prepareWait(set);
  EXPECT_EQ(ports[0].givenUpFor, "");
  clock.advance(1);
  set.clear();
  driver.prepareWait(set);
  EXPECT_NE(ports[0].givenUpFor, "");
  EXPECT_EQ(set.earliestTick(), clock.ticks());  // the loop looks at the line at once
}

// A line that went (given up inside the door's request, or lost by
// itself) ends the next wait at once, and every wait until the door asks
// the line something: only a line's answers end the door's loop on it,
// and a line gone has nothing else that could wake the wait.
TEST_F(FossilDriverTest, ALineThatWentEndsTheWaitsUntilTheDoorAsksIt) {
  const auto waitsUntil = [this] {
    WaitSet set;
    driver.prepareWait(set);
    return set.earliestTick();
  };
  call(0x0400);
  ports[0].transmitterEmpty = false;
  call(0x0300);
  clock.advance(static_cast<std::uint64_t>(std::ceil(60 * kTicksPerSecond)));
  EXPECT_FALSE(call(0x0300) & fossil::kTransmitterEmpty);  // given up in there
  ASSERT_NE(ports[0].givenUpFor, "");
  EXPECT_EQ(waitsUntil(), clock.ticks());
  EXPECT_EQ(waitsUntil(), clock.ticks());
  call(0x0300);
  EXPECT_EQ(waitsUntil(), WaitSet::kNoTick);

  call(0x0400, 1);
  EXPECT_EQ(waitsUntil(), WaitSet::kNoTick);
  ports[1].lost = true;
  EXPECT_EQ(waitsUntil(), clock.ticks());
  call(0x0C00, 1);
  EXPECT_EQ(waitsUntil(), WaitSet::kNoTick);
}

// A run that ends for a lost carrier on a line that never had one points
// the sysop at the cabling or the server's set-up.
// A line is asked whether it settled only once its transmitter is empty;
// output still waiting is watched for a stall meanwhile. A port not open,
// or a line gone, has nothing left to settle. Each line opened knows the
// stall limit, so that it can find out in time whether its far end runs.
TEST_F(FossilDriverTest, ALineSettlesOnceItsTransmitterIsEmptyAndItsFarEndSaysSo) {
  EXPECT_TRUE(driver.lineSettled(0));
  ASSERT_EQ(call(0x0400), fossil::kInitialised);
  EXPECT_EQ(ports[0].stallLimit, std::chrono::seconds(60));
  ports[0].transmitterEmpty = false;
  ports[0].backlog = 10;
  EXPECT_FALSE(driver.lineSettled(0));
  EXPECT_EQ(ports[0].settledAsked, 0);
  clock.advance(static_cast<std::uint64_t>(std::ceil(60 * kTicksPerSecond)));
  EXPECT_FALSE(driver.lineSettled(0));  // stalled: given up
  EXPECT_FALSE(ports[0].givenUpFor.empty());
  EXPECT_TRUE(driver.lineSettled(0));  // and gone
  ports[0].givenUpFor.clear();
  ports[0].transmitterEmpty = true;
  ports[0].settled = false;
  EXPECT_FALSE(driver.lineSettled(0));
  ports[0].settled = true;
  EXPECT_TRUE(driver.lineSettled(0));
  EXPECT_EQ(ports[0].settledAsked, 2);
}

TEST_F(FossilDriverTest, ToldWhenTheCarrierWasLostWithoutEverBeingSeen) {
  for (bool seen : {false, true}) {
    SCOPED_TRACE(seen);
    LineState line;
    LineFossil fossil([&](int) { return std::make_unique<FakeLine>(line); }, keyboard, screen,
                      clock);
    fossil.call(0x0400, 1);
    line.carrier = seen;
    fossil.call(0x0300, 1);
    line.carrier = false;
    fossil.call(0x0300, 1);
    EXPECT_TRUE(fossil.problems().empty());
    fossil.carrierLost(1);
    EXPECT_EQ(fossil.problems(),
              seen ? std::vector<std::string>{}
                   : std::vector<std::string>{"COM2: the line never reported carrier detect"});
  }
}

TEST_F(FossilDriverTest, LocalKeyboardAndScreen) {
  keyboard.setTrapHotKeys(false);
  EXPECT_EQ(call(0x0D00), fossil::kNothing);
  keyboard.press(keys::kF1);
  keyboard.pressChar('z');
  EXPECT_EQ(call(0x0D00), keys::kF1);  // a look, the key stays
  EXPECT_EQ(call(0x0E00), keys::kF1);
  EXPECT_EQ(call(0x0E00) & 0xFF, 'z');
  EXPECT_EQ(call(0x0D00), fossil::kNothing);

  call(0x1500 | 'H');
  call(0x1500 | 'i');
  EXPECT_EQ(screen.cell(0, 1, 1).ch, 'H');
  EXPECT_EQ(screen.cell(0, 1, 2).ch, 'i');
  EXPECT_EQ(screen.cursor(), (CursorPos{1, 3}));
}

}  // namespace
}  // namespace platform
