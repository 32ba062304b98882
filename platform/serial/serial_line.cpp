// Which back end serves a FOSSIL port, and the wrapper that locks a port at
// one rate.
#include "platform/serial/serial_line.h"

#include <charconv>
#include <optional>
#include <utility>

#include "platform/serial/rfc2217_line.h"
#include "platform/serial/tty_line.h"

namespace platform {

namespace {

// A port whose setting cannot work: it never opens, so the door takes its
// "could not Initialize FOSSIL driver" path.
class UnusableLine : public SerialLine {
 public:
  explicit UnusableLine(std::string problem) : problem_(std::move(problem)) {}
  Outcome open() override { return Outcome::failed(problem_); }
  void close() override {}
  void setRate(std::uint32_t) override {}
  void setDtr(bool) override {}
  bool carrier() override { return false; }
  bool offer(std::uint8_t) override { return true; }
  bool transmitterEmpty() override { return true; }
  std::optional<std::uint8_t> peek() override { return std::nullopt; }
  std::optional<std::uint8_t> receive() override { return std::nullopt; }
  void purgeInput() override {}
  void giveUp(const std::string&) override {}
  Outcome health() const override { return lineHealth(problem_); }

 private:
  std::string problem_;
};

// A port locked at one rate, as FOSSIL drivers allow for fast modems: the
// line is set to it on open and the door's rate requests change nothing.
class LockedRateLine : public SerialLine {
 public:
  LockedRateLine(std::unique_ptr<SerialLine> line, std::uint32_t rate)
      : line_(std::move(line)), rate_(rate) {}

  Outcome open() override {
    Outcome opened = line_->open();
    if (opened) line_->setRate(rate_);
    return opened;
  }
  void close() override { line_->close(); }
  void setRate(std::uint32_t) override {}
  std::uint32_t knownRate() override { return line_->knownRate(); }
  void setDtr(bool raised) override { line_->setDtr(raised); }
  bool carrier() override { return line_->carrier(); }
  bool ringIndicated() override { return line_->ringIndicated(); }
  bool offer(std::uint8_t byte) override { return line_->offer(byte); }
  void flush() override { line_->flush(); }
  bool transmitterEmpty() override { return line_->transmitterEmpty(); }
  bool settled() override { return line_->settled(); }
  std::size_t backlog() override { return line_->backlog(); }
  void setStallLimit(std::chrono::seconds limit) override { line_->setStallLimit(limit); }
  std::optional<std::uint8_t> peek() override { return line_->peek(); }
  std::optional<std::uint8_t> receive() override { return line_->receive(); }
  void purgeInput() override { line_->purgeInput(); }
  void giveUp(const std::string& why) override { line_->giveUp(why); }
  bool gone() const override { return line_->gone(); }
  void prepareWait(WaitSet& set) override { line_->prepareWait(set); }
  void afterWait(const WaitSet& set) override { line_->afterWait(set); }
  Outcome health() const override { return line_->health(); }

 private:
  std::unique_ptr<SerialLine> line_;
  std::uint32_t rate_;
};

// A rate or a TCP port: decimal digits only, not zero.
std::optional<std::uint32_t> positiveNumber(std::string_view digits) {
  std::uint32_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      number == 0) {
    return std::nullopt;
  }
  return number;
}

struct NetworkAddress {
  std::string host;
  std::string port;
};

// HOST:PORT after "rfc2217://"; an IPv6 host is written in brackets
// ([::1]:4001).
std::optional<NetworkAddress> parseAddress(std::string_view target) {
  std::string_view rest = target.substr(target.find("//") + 2);
  std::size_t colon;
  std::string_view host;
  if (rest.starts_with('[')) {
    std::size_t bracket = rest.find(']');
    if (bracket == std::string_view::npos || bracket + 1 >= rest.size() ||
        rest[bracket + 1] != ':') {
      return std::nullopt;
    }
    host = rest.substr(1, bracket - 1);
    colon = bracket + 1;
  } else {
    colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
  }
  std::string_view port = rest.substr(colon + 1);
  std::optional<std::uint32_t> number = positiveNumber(port);
  if (host.empty() || !number || *number > 65535) return std::nullopt;
  return NetworkAddress{std::string(host), std::string(port)};
}

}  // namespace

// A malformed value or a negative port leaves the target empty, which
// makeSerialLine turns into a line that does not open.
PortSetting portSetting(int port, const Environment& environment) {
  if (port < 0) return {};
  std::string value = environmentValue(environment, "TESSALY_COM" + std::to_string(port + 1));
  if (value.empty()) return {"/dev/ttyS" + std::to_string(port), 0};
  std::size_t at = value.rfind('@');
  if (at == std::string::npos) return {value, 0};
  std::optional<std::uint32_t> rate = positiveNumber(std::string_view(value).substr(at + 1));
  if (!rate || at == 0) return {};
  return {value.substr(0, at), *rate};
}

std::unique_ptr<SerialLine> makeSerialLine(const PortSetting& setting, const LinePlaces& places) {
  std::unique_ptr<SerialLine> line;
  if (setting.target.empty()) {
    line = std::make_unique<UnusableLine>(
        "the setting is not a device path or rfc2217://HOST:PORT (with or without @RATE)");
  } else if (!setting.isRfc2217()) {
    line = std::make_unique<TtyLine>(setting.target, deviceModemLines(), places);
  } else if (std::optional<NetworkAddress> address = parseAddress(setting.target)) {
    line = std::make_unique<Rfc2217Line>(address->host, address->port);
  } else {
    line = std::make_unique<UnusableLine>(setting.target + ": not rfc2217://HOST:PORT");
  }
  if (setting.lockedRate == 0) return line;
  return lockedAt(std::move(line), setting.lockedRate);
}

std::unique_ptr<SerialLine> lockedAt(std::unique_ptr<SerialLine> line, std::uint32_t rate) {
  return std::make_unique<LockedRateLine>(std::move(line), rate);
}

}  // namespace platform
