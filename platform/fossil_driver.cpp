#include "platform/fossil_driver.h"

#include <cmath>

namespace platform {

std::uint32_t rateOfLineSetting(std::uint8_t code) {
  return fossil::kLineRates[code >> 5];
}

LineFossil::LineFossil(LineFactory factory, Keyboard& keyboard, TextScreen& screen,
                       const Clock& clock, std::chrono::seconds stallLimit)
    : factory_(std::move(factory)),
      keyboard_(keyboard),
      screen_(screen),
      clock_(clock),
      stallLimit_(stallLimit),
      stallTicks_(tickCount(std::ceil(stallLimit.count() * kTicksPerSecond))) {}

LineFossil::Port* LineFossil::portOf(int number) {
  auto found = ports_.find(number);
  return found == ports_.end() ? nullptr : &found->second;
}

SerialLine* LineFossil::line(int port) const {
  auto found = ports_.find(port);
  return found == ports_.end() ? nullptr : found->second.line.get();
}

// A stall already due is acted on here: the door may be in a wait that
// asks the line nothing. A line gone has nothing left to wake a wait: the
// door's loop must look at it once more (its answers then end the loop),
// or the wait could last for ever.
void LineFossil::prepareWait(WaitSet& set) {
  for (auto& [number, port] : ports_) {
    if (port.stalledSince && clock_.ticks() >= *port.stalledSince + stallTicks_) {
      outputWaits(port);
    }
    if (port.stalledSince) set.wakeAtTick(*port.stalledSince + stallTicks_);
    port.line->prepareWait(set);
    if (port.line->gone() && !port.goneSeen) set.wakeAtTick(clock_.ticks());
  }
}

void LineFossil::afterWait(const WaitSet& set) {
  for (auto& [number, port] : ports_) port.line->afterWait(set);
}

namespace {

std::string portName(int port) {
  return "COM" + std::to_string(port + 1);
}

void addProblem(std::vector<std::string>& problems, int port, const std::string& problem) {
  if (!problem.empty()) problems.push_back(portName(port) + ": " + problem);
}

std::uint16_t unopenedAnswer(fossil::Function function) {
  using enum fossil::Function;
  switch (function) {
    case receive:
    case peek:
      return fossil::kNothing;
    case status:
      return fossil::kAlwaysSet | fossil::kTransmitterEmpty | fossil::kOutputRoom;
    case transmitNoWait:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::string> LineFossil::problems() const {
  std::vector<std::string> problems = problems_;
  for (const auto& [number, port] : ports_) addProblem(problems, number, port.line->health().why());
  return problems;
}

void LineFossil::carrierLost(std::uint16_t port) {
  const Port* held = portOf(port);
  if (held && !held->carrierSeen) {
    addProblem(problems_, port, "the line never reported carrier detect");
  }
}

bool LineFossil::lineGone(std::uint16_t port) {
  const Port* held = portOf(port);
  return held && held->line->gone();
}

std::uint32_t LineFossil::lineRate(std::uint16_t port) {
  const Port* held = portOf(port);
  return held && !held->line->gone() ? held->line->knownRate() : 0;
}

// Output still waiting is watched for a stall, as the status request does.
bool LineFossil::lineSettled(std::uint16_t port) {
  Port* held = portOf(port);
  if (!held || held->line->gone()) return true;
  if (!held->line->transmitterEmpty()) {
    outputWaits(*held);
    return false;
  }
  held->stalledSince.reset();
  return held->line->settled();
}

std::uint16_t LineFossil::call(std::uint16_t ax, std::uint16_t dx) {
  using enum fossil::Function;
  const fossil::Function function = fossil::functionOf(ax);
  const std::uint8_t parameter = fossil::parameterOf(ax);
  if (function == keyboardPeek || function == keyboardRead || function == screenWrite) {
    return localCall(function, parameter);
  }
  return lineCall(function, parameter, dx);
}

std::uint16_t LineFossil::localCall(fossil::Function function, std::uint8_t parameter) {
  switch (function) {
    case fossil::Function::keyboardPeek:
      return keyboard_.keyWaiting() ? keyboard_.peekKey() : fossil::kNothing;
    case fossil::Function::keyboardRead:
      return keyboard_.takeKey();
    default:  // screenWrite
      screen_.teletype(parameter);
      return 0;
  }
}

// A line already gone has no output that could stall.
void LineFossil::outputWaits(Port& port) {
  if (port.line->gone()) {
    port.stalledSince.reset();
    return;
  }
  const std::uint64_t now = clock_.ticks();
  const std::size_t backlog = port.line->backlog();
  if (!port.stalledSince || backlog < port.backlog) {
    port.stalledSince = now;
    port.backlog = backlog;
    return;
  }
  if (now - *port.stalledSince < stallTicks_) return;
  port.line->giveUp("took no byte and sent nothing for " + std::to_string(stallLimit_.count()) +
                    " seconds; taken as lost");
  port.stalledSince.reset();
}

std::uint16_t LineFossil::status(Port& port) {
  std::uint16_t status = fossil::kAlwaysSet;
  if (port.line->transmitterEmpty()) {
    status |= fossil::kTransmitterEmpty | fossil::kOutputRoom;
    port.stalledSince.reset();
  } else {
    outputWaits(port);
  }
  if (port.line->carrier()) {
    status |= fossil::kCarrier;
    port.carrierSeen = true;
  }
  if (port.line->ringIndicated()) status |= fossil::kRingIndicator;
  if (port.line->peek()) status |= fossil::kReceiveReady;
  return status;
}

// A port that is not open, or whose line is gone, has no carrier, an empty
// transmitter, nothing received, and takes every byte it is offered, so
// that no loop of the door can hang on it.
std::uint16_t LineFossil::lineCall(fossil::Function function, std::uint8_t parameter, int number) {
  if (function == fossil::Function::initialise) {
    if (portOf(number)) return fossil::kInitialised;
    std::unique_ptr<SerialLine> opened = factory_ ? factory_(number) : nullptr;
    const Outcome open = opened ? opened->open() : Outcome::failed({});
    if (!open) {
      addProblem(problems_, number, open.why().empty() ? "could not be opened" : open.why());
      return 0;
    }
    opened->setStallLimit(stallLimit_);
    ports_[number].line = std::move(opened);
    return fossil::kInitialised;
  }
  Port* port = portOf(number);
  if (!port) return unopenedAnswer(function);
  if (function == fossil::Function::deinitialise) {
    addProblem(problems_, number, port->line->health().why());
    port->line->close();
    ports_.erase(number);
    return 0;
  }
  // A request made on a line already gone has the answers of a line gone.
  const bool goneBefore = port->line->gone();
  const std::uint16_t answer = portCall(*port, function, parameter);
  if (goneBefore) port->goneSeen = true;
  return answer;
}

std::uint16_t LineFossil::portCall(Port& port, fossil::Function function, std::uint8_t parameter) {
  using enum fossil::Function;
  SerialLine& serial = *port.line;
  switch (function) {
    case setLineRate:
      serial.setRate(rateOfLineSetting(parameter));
      return 0;
    case receive: {
      auto byte = serial.receive();
      return byte ? *byte : fossil::kNothing;
    }
    case fossil::Function::status:
      return LineFossil::status(port);
    case setDtr:
      serial.setDtr(parameter != fossil::kDtrLowered);
      return 0;
    case purgeInput:
      serial.purgeInput();
      return 0;
    case transmitNoWait:
      if (serial.offer(parameter)) {
        port.stalledSince.reset();
        return 1;
      }
      outputWaits(port);
      return 0;
    case peek: {
      auto byte = serial.peek();
      return byte ? *byte : fossil::kNothing;
    }
    default:
      return 0;
  }
}

}  // namespace platform
