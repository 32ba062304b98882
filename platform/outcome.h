// What an operation that can fail hands back: done, or why not, in words
// for the sysop ("permission denied", "a FIFO, not a regular file").
#pragma once

#include <string>
#include <utility>

namespace platform {

class [[nodiscard]] Outcome {
 public:
  // Done.
  Outcome() = default;
  static Outcome failed(std::string why) { return Outcome(std::move(why)); }

  bool done() const { return !failed_; }
  explicit operator bool() const { return done(); }
  // Why not; empty once done.
  const std::string& why() const { return why_; }

 private:
  explicit Outcome(std::string why) : failed_(true), why_(std::move(why)) {}

  bool failed_ = false;
  std::string why_;
};

// What an operation hands back when it has more to tell than done or not
// (stored, or a duplicate found; the number flagged or passed): that
// value, and why not when it failed.
template <typename T>
struct [[nodiscard]] Reported {
  T result;
  Outcome outcome;
};

}  // namespace platform
