// What a step of the run gives back: the run goes on (with what the step
// found, where it finds something), or the run ends with an ERRORLEVEL.
// DoorRun::run stops at the first ending; the endings that must leave a
// wait from inside the line input throw term::DoorExit instead.
#pragma once

#include <utility>
#include <variant>

namespace door {

struct RunEnd {
  int errorLevel;
};

template <typename Found = std::monostate>
class [[nodiscard]] StepOutcome {
 public:
  StepOutcome() = default;
  // Implicit, so a step returns what it found or its ending as it is.
  StepOutcome(Found found) : value_(std::move(found)) {}
  StepOutcome(RunEnd end) : value_(end) {}

  bool ended() const { return std::holds_alternative<RunEnd>(value_); }
  RunEnd end() const { return std::get<RunEnd>(value_); }
  Found& operator*() { return std::get<Found>(value_); }
  Found* operator->() { return &std::get<Found>(value_); }

 private:
  std::variant<Found, RunEnd> value_;
};

}  // namespace door
