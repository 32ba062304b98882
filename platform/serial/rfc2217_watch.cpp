// The RFC 2217 client's watch on its server: a server that stops answering
// (a frozen process, a host gone from the network) still has its kernel
// acknowledge what we send, so only the server itself can tell that it
// runs. When the line has been quiet a while and our output has had its
// time on the line, the server is asked its rate (SET-BAUDRATE with 0),
// which it must answer; an answer overdue by the stall limit gives the
// line up, which the door reads as the carrier lost.
#include <algorithm>
#include <string>

#include "platform/serial/rfc2217_line.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long the line is quiet before the server is asked, at most.
constexpr Clock::duration kQuietBeforeAsking = std::chrono::seconds(5);

}  // namespace

void Rfc2217Line::ask(Clock::time_point now, bool afterData) {
  sendRate(0);
  flushWire();
  question_ = Question{ratesAsked_, now, afterData};
}

// Anything the server sends shows it runs; the question's answer is still
// awaited, as it tells what the server has read. Output still on its way
// to the server's port holds the answer back, so the limit runs from the
// time it has crossed.
Clock::time_point Rfc2217Line::answerDue() const {
  return std::max({question_->askedAt, timing_.doneAt(), lastHeard_}) + stallLimit_;
}

Clock::duration Rfc2217Line::quietBeforeAsking() const {
  return std::min<Clock::duration>(stallLimit_ / 2, kQuietBeforeAsking);
}

// When the quiet server is due its question.
Clock::time_point Rfc2217Line::askAt() const {
  return std::max(lastHeard_ + quietBeforeAsking(), timing_.doneAt());
}

// A server that has never answered a rate question cannot be asked: its
// silence would tell nothing. A question would wait behind bytes our side
// still holds, so none is asked then.
void Rfc2217Line::watchServer(Clock::time_point now) {
  if (stallLimit_.count() == 0 || !connected() || !answersQuestions_) return;
  if (question_) {
    if (now >= answerDue()) {
      giveUp("the server did not answer for " + std::to_string(stallLimit_.count()) +
             " seconds; taken as lost");
    }
    return;
  }
  if (now >= askAt() && unsent() == 0) ask(now, false);
}

// While our side holds bytes the question waits; they are looked at again
// a quiet while later.
std::optional<Clock::time_point> Rfc2217Line::nextWatch() {
  if (stallLimit_.count() == 0 || !connected() || !answersQuestions_) return std::nullopt;
  if (question_) return answerDue();
  const Clock::time_point now = Clock::now();
  if (unsent() > 0) return std::max(askAt(), now + quietBeforeAsking());
  return askAt();
}

}  // namespace platform
