// The RFC 2217 line against an independent server: pyserial's PortManager
// in front of a stand-in serial port (rfc2217_test_server.py beside this
// file), on 127.0.0.1.
#include "platform/rfc2217_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/eventually.h"

extern char** environ;

namespace platform {
namespace {

using testing::eventually;
using Bytes = std::vector<std::uint8_t>;

// The server script as a child process: commands go to its stdin, its
// events come back one a line on its stdout. It ends when its stdin closes.
class TestServer {
 public:
  explicit TestServer(std::vector<std::string> options = {}) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "rfc2217_test_server.py").string();
    std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"), script.data()};
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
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
    if (pid_ > 0 && !eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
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

  pid_t pid_ = -1;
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

// FFh is the Telnet escape: it must be doubled on the wire and undoubled on
// arrival, both ways; 0Dh 00h must not lose its 00h.
TEST_F(Rfc2217LineTest, EveryByteValueSurvivesBothWays) {
  Bytes bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0x0D, 0x00, 0xFF});

  for (std::uint8_t byte : bytes) ASSERT_TRUE(eventually([&] { return line.offer(byte); }));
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
  EXPECT_EQ(line.pollHandle(), -1);
  EXPECT_NE(line.problem().find("the connection was lost"), std::string::npos) << line.problem();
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
  EXPECT_EQ(line.problem(), "");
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
  EXPECT_NE(line.problem().find("no modem state"), std::string::npos) << line.problem();

  server.command("carrier 0");
  ASSERT_TRUE(server.saw({"carrier 1", "carrier 0"}));
  server.command("carrier 1");
  EXPECT_TRUE(eventually([&] { return line.carrier(); }));
  EXPECT_EQ(line.problem(), "");
}

TEST(Rfc2217Open, FailsWhenTheServerRefusesComPort) {
  TestServer server({"--no-comport"});
  ASSERT_FALSE(server.port().empty());
  Rfc2217Line line("127.0.0.1", server.port(), std::chrono::milliseconds(300));
  EXPECT_FALSE(line.open());
  EXPECT_FALSE(line.carrier());
  EXPECT_NE(line.problem().find("COM-PORT"), std::string::npos) << line.problem();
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
  EXPECT_EQ(line.problem(), "rfc2217://127.0.0.1:" + port + ": " + std::strerror(ECONNREFUSED));
}

}  // namespace
}  // namespace platform
