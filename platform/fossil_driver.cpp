#include "platform/fossil_driver.h"

namespace platform {

std::uint32_t rateOfLineSetting(std::uint8_t code) {
  static constexpr std::uint32_t kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  return kRates[code >> 5];
}

LineFossil::LineFossil(LineFactory factory, Keyboard& keyboard, TextScreen& screen)
    : factory_(std::move(factory)), keyboard_(keyboard), screen_(screen) {}

SerialLine* LineFossil::line(int port) const {
  auto found = lines_.find(port);
  return found == lines_.end() ? nullptr : found->second.get();
}

std::vector<int> LineFossil::pollHandles() const {
  std::vector<int> handles;
  for (const auto& [port, serial] : lines_) {
    if (serial->pollHandle() >= 0) handles.push_back(serial->pollHandle());
  }
  return handles;
}

namespace {

void addProblem(std::vector<std::string>& problems, int port, const std::string& problem) {
  if (!problem.empty()) problems.push_back("COM" + std::to_string(port + 1) + ": " + problem);
}

}  // namespace

std::vector<std::string> LineFossil::problems() const {
  std::vector<std::string> problems = problems_;
  for (const auto& [port, serial] : lines_) addProblem(problems, port, serial->problem());
  return problems;
}

std::uint16_t LineFossil::call(std::uint16_t ax, std::uint16_t dx) {
  auto function = static_cast<std::uint8_t>(ax >> 8);
  auto parameter = static_cast<std::uint8_t>(ax & 0xFF);
  if (function == 0x0D || function == 0x0E || function == 0x15) {
    return localCall(function, parameter);
  }
  return lineCall(function, parameter, dx);
}

std::uint16_t LineFossil::localCall(std::uint8_t function, std::uint8_t parameter) {
  switch (function) {
    case 0x0D:
      return keyboard_.keyWaiting() ? keyboard_.peekKey() : fossil::kNothing;
    case 0x0E:
      return keyboard_.takeKey();
    default:  // 0x15
      screen_.teletype(parameter);
      return 0;
  }
}

// A port that is not open, or whose line is gone, has no carrier, an empty
// transmitter, nothing received, and takes every byte it is offered, so
// that no loop of the door can hang on it.
std::uint16_t LineFossil::lineCall(std::uint8_t function, std::uint8_t parameter, int port) {
  if (function == 0x04) {
    if (line(port)) return fossil::kInitialised;
    std::unique_ptr<SerialLine> opened = factory_ ? factory_(port) : nullptr;
    if (!opened || !opened->open()) {
      std::string problem = opened ? opened->problem() : std::string();
      addProblem(problems_, port, problem.empty() ? "could not be opened" : problem);
      return 0;
    }
    lines_[port] = std::move(opened);
    return fossil::kInitialised;
  }
  SerialLine* serial = line(port);
  switch (function) {
    case 0x00:
      if (serial) serial->setRate(rateOfLineSetting(parameter));
      return 0;
    case 0x02: {
      auto byte = serial ? serial->receive() : std::nullopt;
      return byte ? *byte : fossil::kNothing;
    }
    case 0x03: {
      std::uint16_t status = 0x0008;
      if (!serial || serial->transmitterEmpty()) status |= fossil::kTransmitterEmpty | 0x2000;
      if (serial && serial->carrier()) status |= fossil::kCarrier;
      if (serial && serial->peek()) status |= 0x0100;
      return status;
    }
    case 0x05:
      if (serial) {
        addProblem(problems_, port, serial->problem());
        serial->close();
      }
      lines_.erase(port);
      return 0;
    case 0x06:
      if (serial) serial->setDtr(parameter != 0);
      return 0;
    case 0x0A:
      if (serial) serial->purgeInput();
      return 0;
    case 0x0B:
      return !serial || serial->offer(parameter) ? 1 : 0;
    case 0x0C: {
      auto byte = serial ? serial->peek() : std::nullopt;
      return byte ? *byte : fossil::kNothing;
    }
    default:
      return 0;
  }
}

}  // namespace platform
