// The RFC 2217 line against an independent server: pyserial's PortManager
// in front of a stand-in serial port with a UART that takes its time
// (rfc2217_test_server.py beside this file), on 127.0.0.1.
#include "platform/serial/rfc2217_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fossil_driver.h"
#include "platform/idler.h"
#include "platform/tests/child_process.h"
#include "platform/tests/eventually.h"

namespace platform {
namespace {

using testing::ChildProcess;
using testing::eventually;
using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// The server script as a child process: commands go to its stdin, its
// events come back one a line on its stdout. It ends when its stdin closes.
class TestServer {
 public:
  explicit TestServer(std::vector<std::string> options = {}) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "rfc2217_test_server.py").string();
    std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"), script.data()};
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    server_.emplace([&] {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execv(argv[0], argv.data());
      return 127;
    });
    ::close(in[0]);
    ::close(out[1]);
    toServer_ = in[1];
    fromServer_ = out[0];
    ::fcntl(fromServer_, F_SETFL, O_NONBLOCK);
    eventually([&] {
      readEvents();
      return !lines_.empty();
    });
    if (!lines_.empty() && lines_[0].starts_with("port ")) port_ = lines_[0].substr(5);
  }

  // Its stdout stays open until it has gone, so its last words find a
  // reader.
  ~TestServer() {
    if (toServer_ >= 0) ::close(toServer_);
    if (server_) eventually([&] { return server_->ended(); });
    server_.reset();
    if (fromServer_ >= 0) ::close(fromServer_);
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  const std::string& port() const { return port_; }

  void command(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(::write(toServer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // True once the events appear in this order among those so far.
  bool saw(const std::vector<std::string>& wanted) {
    return eventually([&] {
      readEvents();
      auto from = lines_.begin();
      for (const std::string& event : wanted) {
        from = std::find(from, lines_.end(), event);
        if (from == lines_.end()) return false;
        ++from;
      }
      return true;
    });
  }

  // What the UART had not sent yet when DTR dropped ("cut N"); -1 when
  // it was not told.
  int cutOff() {
    int cut = -1;
    eventually([&] {
      readEvents();
      for (const std::string& line : lines_) {
        if (line.starts_with("cut ")) cut = std::stoi(line.substr(4));
      }
      return cut >= 0;
    });
    return cut;
  }

  // True once the data the server received is exactly these bytes.
  bool received(const Bytes& wanted) {
    return eventually([&] {
      readEvents();
      Bytes data;
      for (const std::string& line : lines_) {
        if (!line.starts_with("data ")) continue;
        for (std::size_t i = 5; i + 1 < line.size(); i += 2) {
          data.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        }
      }
      return data == wanted;
    });
  }

 private:
  void readEvents() {
    char chunk[4096];
    ssize_t count;
    while ((count = ::read(fromServer_, chunk, sizeof chunk)) > 0) partial_.append(chunk, count);
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
  }

  std::optional<ChildProcess> server_;
  int toServer_ = -1;
  int fromServer_ = -1;
  std::string port_;
  std::string partial_;
  std::vector<std::string> lines_;
};

std::string hex(const Bytes& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

// What idling would wait on for a line (what it collected is sent).
WaitSet waitsOf(SerialLine& line) {
  WaitSet set;
  line.prepareWait(set);
  return set;
}

class Rfc2217LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.port().empty()) << "the test server did not start";
    ASSERT_TRUE(line.open());
    ASSERT_TRUE(server.saw({"connected"}));
  }
  TestServer server;
  Rfc2217Line line{"127.0.0.1", server.port()};
};

// 115200 does not fit in two bytes: the rate travels in the four-byte form.
TEST_F(Rfc2217LineTest, RateAndWordFormatArrive) {
  line.setRate(2400);
  EXPECT_TRUE(server.saw({"rate 2400", "datasize 8", "parity N", "stopbits 1"}));
  line.setRate(115200);
  EXPECT_TRUE(server.saw({"rate 2400", "rate 115200"}));
}

TEST_F(Rfc2217LineTest, DtrChangesArrive) {
  line.setDtr(false);
  line.setDtr(true);
  EXPECT_TRUE(server.saw({"dtr 0", "dtr 1"}));
}

TEST_F(Rfc2217LineTest, PurgeReachesTheServerAndDropsWhatIsHeld) {
  server.command("send 4142");
  ASSERT_TRUE(eventually([&] { return line.peek() == 'A'; }));
  line.purgeInput();
  EXPECT_EQ(line.peek(), std::nullopt);
  EXPECT_TRUE(server.saw({"purge"}));
}

TEST_F(Rfc2217LineTest, CarrierFollowsTheServersNotifications) {
  EXPECT_FALSE(line.carrier());
  server.command("carrier 1");
  EXPECT_TRUE(eventually([&] { return line.carrier(); }));
  server.command("carrier 0");
  EXPECT_TRUE(eventually([&] { return !line.carrier(); }));
}

// The ring indicator of the modem-state notifications, or its trailing
// edge alone (a ring that came and went between two of the server's
// looks), is a ring, once.
TEST_F(Rfc2217LineTest, TheRingIndicatorOrItsTrailingEdgeIsARing) {
  EXPECT_FALSE(line.ringIndicated());
  server.command("ring 1");
  EXPECT_TRUE(eventually([&] { return line.ringIndicated(); }));
  server.command("ring 0");
  EXPECT_TRUE(eventually([&] { return line.ringIndicated(); }));
  EXPECT_FALSE(line.ringIndicated());
}

// FFh is the Telnet escape: it must be doubled on the wire and undoubled on
// arrival, both ways; 0Dh 00h must not lose its 00h.
TEST_F(Rfc2217LineTest, EveryByteValueSurvivesBothWays) {
  Bytes bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0x0D, 0x00, 0xFF});

  for (std::uint8_t byte : bytes) ASSERT_TRUE(eventually([&] { return line.offer(byte); }));
  line.flush();
  EXPECT_TRUE(server.received(bytes));
  EXPECT_TRUE(eventually([&] { return line.transmitterEmpty(); }));

  server.command("send " + hex(bytes));
  Bytes got;
  eventually([&] {
    while (auto byte = line.receive()) got.push_back(*byte);
    return got.size() >= bytes.size();
  });
  EXPECT_EQ(got, bytes);
}

TEST_F(Rfc2217LineTest, ServerGoingAwayReadsAsNoCarrierAndSwallowsSends) {
  server.command("carrier 1");
  ASSERT_TRUE(eventually([&] { return line.carrier(); }));
  server.command("drop");
  EXPECT_TRUE(eventually([&] { return !line.carrier(); }));
  // Far more than the transmit queue holds: swallowed, not refused.
  for (int i = 0; i < 100000; ++i) ASSERT_TRUE(line.offer('x'));
  EXPECT_EQ(line.receive(), std::nullopt);
  EXPECT_TRUE(line.transmitterEmpty());
  EXPECT_TRUE(waitsOf(line).descriptors().empty());
  EXPECT_NE(line.health().why().find("the connection was lost"), std::string::npos)
      << line.health().why();
}

// The bytes the door hands over one at a time go out together when it
// waits: one segment, the bytes and their order as they were offered.
TEST_F(Rfc2217LineTest, ABurstGoesOutInOneSend) {
  const std::string text = "\r\nSelect a Phone Number or Option: <1,A,E>: \xFF";
  for (char ch : text) ASSERT_TRUE(line.offer(static_cast<std::uint8_t>(ch)));
  waitsOf(line);
  EXPECT_TRUE(server.saw({"data " + hex(Bytes(text.begin(), text.end()))}));
}

// Idling wakes on what the server sends: a byte, a carrier change. (The
// server's answers to the opening may wake it first.)
TEST_F(Rfc2217LineTest, NewsFromTheServerWakesIdling) {
  VirtualClock clock;
  RealIdler idler(clock, {&line});
  const struct {
    const char* command;
    std::function<bool()> arrived;
  } news[] = {{"send 41", [&] { return line.peek() == 'A'; }},
              {"carrier 1", [&] { return line.carrier(); }}};
  for (const auto& item : news) {
    SCOPED_TRACE(item.command);
    std::thread server_([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      server.command(item.command);
    });
    const auto start = SteadyClock::now();
    while (!item.arrived() && SteadyClock::now() - start < std::chrono::seconds(3)) {
      idler.idleUntil(clock.ticks() + 200);  // eleven seconds away
    }
    server_.join();
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(item.arrived());
  }
}

// The drain's time to look again wakes idling even when it passed before
// the wait began (the terminal drew meanwhile), and only once.
TEST_F(Rfc2217LineTest, ADrainsLookDueBeforeTheWaitStillWakesIt) {
  VirtualClock clock;
  RealIdler idler(clock, {&line});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(line.offer('x'));
  ASSERT_FALSE(line.transmitterEmpty());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the bytes have long gone
  line.carrier();  // takes in what the server said meanwhile
  auto start = SteadyClock::now();
  idler.idleUntil(clock.ticks() + 200);  // eleven seconds away
  EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(1));
  start = SteadyClock::now();
  idler.idleUntil(clock.ticks() + 2);
  EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(100));
}

// A server that tells the modem state only when it changes, and when asked
// for it: a caller already online has carrier as soon as the line is open.
TEST(Rfc2217ModemState, IsAskedForWhenTheServerTellsOnlyChanges) {
  TestServer server({"--changes-only"});
  server.command("carrier 1");
  ASSERT_TRUE(server.saw({"carrier 1"}));
  Rfc2217Line line("127.0.0.1", server.port());
  ASSERT_TRUE(line.open());
  EXPECT_TRUE(line.carrier());
  EXPECT_EQ(line.health().why(), "");
}

// One that does not answer the asking either: the open still ends at its
// limit, the sysop is told, and the first change sets things right.
TEST(Rfc2217ModemState, ServerThatTellsNothingStillOpensAndReadsNoCarrier) {
  TestServer server({"--changes-only", "--ignore-polls"});
  server.command("carrier 1");
  ASSERT_TRUE(server.saw({"carrier 1"}));
  Rfc2217Line line("127.0.0.1", server.port(), std::chrono::milliseconds(300));
  ASSERT_TRUE(line.open());
  EXPECT_FALSE(line.carrier());
  EXPECT_NE(line.health().why().find("no modem state"), std::string::npos) << line.health().why();

  server.command("carrier 0");
  ASSERT_TRUE(server.saw({"carrier 1", "carrier 0"}));
  server.command("carrier 1");
  EXPECT_TRUE(eventually([&] { return line.carrier(); }));
  EXPECT_EQ(line.health().why(), "");
}

// Offers text and waits until the line counts it as sent; how long that
// took.
SteadyClock::duration sendAndDrain(SerialLine& line, std::size_t count) {
  const auto start = SteadyClock::now();
  for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(line.offer('x'));
  while (!line.transmitterEmpty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return SteadyClock::now() - start;
}

// The server's UART takes ten bit times a byte at the rate really set on
// its port: the one the door asked for, or the one a locked port keeps.
// Dropping DTR right after the drain cuts nothing off (a byte or two of
// the test server's own delay aside); dropping it at once would.
TEST(Rfc2217Drain, LastsUntilTheBytesHaveLeftTheServersPort) {
  struct Case {
    const char* name;
    std::uint32_t lockedRate;  // 0: not locked
    bool drain;
    long minMillis, maxMillis;
  };
  const Case cases[] = {
      {"at the rate asked for", 0, true, 1000, 1900},
      {"at the locked rate", 19200, true, 125, 900},
      {"without the drain", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    auto rfc2217 = std::make_unique<Rfc2217Line>("127.0.0.1", server.port());
    std::unique_ptr<SerialLine> line =
        c.lockedRate ? lockedAt(std::move(rfc2217), c.lockedRate) : std::move(rfc2217);
    ASSERT_TRUE(line->open());
    line->setRate(2400);
    ASSERT_TRUE(server.saw({c.lockedRate ? "rate 19200" : "rate 2400"}));
    // The rate the server says is the one the line knows.
    const std::uint32_t rate = c.lockedRate ? c.lockedRate : 2400;
    EXPECT_TRUE(eventually([&] { return line->transmitterEmpty() && line->knownRate() == rate; }));
    if (c.drain) {
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(sendAndDrain(*line, 240));
      EXPECT_GE(took.count(), c.minMillis);
      EXPECT_LE(took.count(), c.maxMillis);
    } else {
      for (int i = 0; i < 240; ++i) ASSERT_TRUE(line->offer('x'));
    }
    line->setDtr(false);
    if (c.drain) {
      EXPECT_LE(server.cutOff(), 2);
    } else {
      EXPECT_GE(server.cutOff(), 200);
    }
  }
}

// A server that reports its line state is believed: its port may be held
// back (flow control) long after the bytes could have crossed.
TEST(Rfc2217Drain, WaitsForAServerThatReportsTheShiftRegisterEmpty) {
  TestServer server({"--line-state"});
  Rfc2217Line line("127.0.0.1", server.port());
  ASSERT_TRUE(line.open());
  ASSERT_TRUE(server.saw({"linestate empty"}));
  line.setRate(9600);
  server.command("hold 1");
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(line.offer('x'));
  ASSERT_TRUE(server.saw({"linestate empty", "linestate busy"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // 50 ms at 9600
  EXPECT_FALSE(line.transmitterEmpty());
  server.command("hold 0");
  EXPECT_TRUE(eventually([&] { return line.transmitterEmpty(); }));
  EXPECT_TRUE(server.saw({"linestate busy", "linestate empty"}));
}

// A server that stops reading (a frozen process) while the connection
// stays up: the driver gives the line up once its output has not moved
// for the stall limit, and the sysop is told why.
TEST(Rfc2217Drain, AServerThatStopsReadingIsGivenUp) {
  TestServer server;
  RealClock clock;
  TextScreen screen;
  Keyboard keyboard;
  LineFossil fossil([&](int) { return std::make_unique<Rfc2217Line>("127.0.0.1", server.port()); },
                    keyboard, screen, clock, std::chrono::seconds(1));
  ASSERT_EQ(fossil.call(0x0400, 0), fossil::kInitialised);
  server.command("carrier 1");
  ASSERT_TRUE(eventually([&] { return fossil.call(0x0300, 0) & fossil::kCarrier; }));
  server.command("stall");
  const auto start = SteadyClock::now();
  auto lastTaken = start;
  while (fossil.call(0x0300, 0) & fossil::kCarrier) {  // the door's carrier check
    ASSERT_LT(SteadyClock::now() - start, std::chrono::seconds(20)) << "never given up";
    int taken = 0;
    while (taken < 4096 && fossil.call(0x0B00 | 'x', 0) != 0) ++taken;
    if (taken > 0) lastTaken = SteadyClock::now();
    if (taken < 4096) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(SteadyClock::now() - lastTaken, std::chrono::milliseconds(900));
  EXPECT_NE(fossil.call(0x0B00 | 'x', 0), 0);  // swallowed from now on
  EXPECT_EQ(fossil.problems(),
            std::vector<std::string>{"COM1: rfc2217://127.0.0.1:" + server.port() +
                                     ": took no byte and sent nothing for 1 seconds; taken as "
                                     "lost"});
}

// Idles on the line alone for span, or until it is gone; each wait ends
// within a second.
void idleWhileUp(SerialLine& line, SteadyClock::duration span) {
  VirtualClock clock;
  RealIdler idler(clock, {&line});
  const auto end = SteadyClock::now() + span;
  while (!line.gone() && SteadyClock::now() < end) idler.idleUntil(clock.ticks() + 18);
}

// A quiet line asks its server whether it still runs: one that answers is
// kept however long the quiet lasts; one that stops (reads nothing more, as
// a frozen process whose kernel still takes the bytes) is given up once its
// answer is overdue by the stall limit, naming the server.
TEST(Rfc2217Watch, AQuietServerIsGivenUpOnlyWhenItStopsAnswering) {
  TestServer server;
  Rfc2217Line line("127.0.0.1", server.port());
  ASSERT_TRUE(line.open());
  line.setStallLimit(std::chrono::seconds(1));
  idleWhileUp(line, std::chrono::seconds(3));
  EXPECT_FALSE(line.gone()) << line.health().why();
  server.command("stall");
  const auto stalled = SteadyClock::now();
  idleWhileUp(line, std::chrono::seconds(6));
  EXPECT_TRUE(line.gone());
  EXPECT_LT(SteadyClock::now() - stalled, std::chrono::milliseconds(2500));
  EXPECT_EQ(line.health().why(), "rfc2217://127.0.0.1:" + server.port() +
                                     ": the server did not answer for 1 seconds; taken as lost");
}

// A server that answers no rate question cannot be asked: its silence is
// never taken for a stop, and its line settles by the line's time and the
// relay's margin.
TEST(Rfc2217Watch, AServerThatAnswersNoRateQuestionIsKept) {
  TestServer server({"--no-rate-answers"});
  Rfc2217Line line("127.0.0.1", server.port());
  ASSERT_TRUE(line.open());
  line.setStallLimit(std::chrono::seconds(1));
  idleWhileUp(line, std::chrono::seconds(3));
  EXPECT_FALSE(line.gone()) << line.health().why();
  EXPECT_EQ(line.knownRate(), 0u);  // never said: the line cannot tell it
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(line.offer('x'));
  EXPECT_TRUE(eventually([&] { return line.transmitterEmpty() && line.settled(); }));
}

// Before a DTR change the line waits until the server has answered a
// question asked after the last byte, and the bytes have had their time on
// the line; where the server tells nothing of its port, also the time a
// relay behind it may hold them. The DTR drop then cuts nothing.
TEST(Rfc2217Settle, ADtrDropAfterTheLineSettledCutsNothing) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    long minMillis;  // 100 ms of bytes at 2400
  } cases[] = {{"no line state", {}, 200}, {"line state told", {"--line-state"}, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server(c.options);
    Rfc2217Line line("127.0.0.1", server.port());
    ASSERT_TRUE(line.open());
    line.setRate(2400);
    ASSERT_TRUE(server.saw({"rate 2400"}));
    const auto start = SteadyClock::now();
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(line.offer('x'));
    while (!(line.transmitterEmpty() && line.settled())) {
      ASSERT_LT(SteadyClock::now() - start, std::chrono::seconds(5)) << "never settled";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(c.minMillis));
    line.setDtr(false);
    EXPECT_EQ(server.cutOff(), 0);
  }
}

// The kernel gives up a connection whose server stopped answering: probes
// while the line is quiet, a limit on unacknowledged data.
TEST_F(Rfc2217LineTest, TheSocketWatchesForAServerThatStopsAnswering) {
  const int socket = waitsOf(line).descriptors().at(0).fd;
  int keepAlive = 0, userTimeout = 0;
  socklen_t length = sizeof keepAlive;
  ASSERT_EQ(::getsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &length), 0);
  length = sizeof userTimeout;
  ASSERT_EQ(::getsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, &length), 0);
  EXPECT_EQ(keepAlive, 1);
  EXPECT_EQ(userTimeout, 60000);
}

TEST(Rfc2217Open, FailsWhenTheServerRefusesComPort) {
  TestServer server({"--no-comport"});
  ASSERT_FALSE(server.port().empty());
  Rfc2217Line line("127.0.0.1", server.port(), std::chrono::milliseconds(300));
  EXPECT_FALSE(line.open());
  EXPECT_FALSE(line.carrier());
  EXPECT_NE(line.health().why().find("COM-PORT"), std::string::npos) << line.health().why();
}

TEST(Rfc2217Open, FailsWhenNothingListens) {
  // A port that was just free on 127.0.0.1.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);

  std::string port = std::to_string(ntohs(address.sin_port));
  Rfc2217Line line("127.0.0.1", port);
  EXPECT_FALSE(line.open());
  EXPECT_EQ(line.health().why(),
            "rfc2217://127.0.0.1:" + port + ": " + std::strerror(ECONNREFUSED));
}

}  // namespace
}  // namespace platform
