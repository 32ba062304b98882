// The last digits of the chosen number, against those of a stored one.
#include "bbsfiles/number_tail.h"

#include <algorithm>

namespace bbsfiles {
namespace {

bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace

NumberTail::NumberTail(std::string_view chosen) {
  // A ten-digit number is cut at 10 - 4 = 6; the min keeps a three-digit one from wrapping below
  // zero.
  const std::string_view last = chosen.substr(chosen.size() - std::min(chosen.size(), kDigits));
  if (!std::all_of(last.begin(), last.end(), isDigit)) return;
  std::copy(last.begin(), last.end(), tailText_);
  tailLength_ = last.size();
  // While this is false, mayMatchWindow leaves tail_ unused, since zero bytes would pad a shorter
  // tail.
  fourDigits_ = tailLength_ == kDigits;
  std::memcpy(&tail_, tailText_, sizeof tail_);
}

bool NumberTail::mayMatch(std::string_view text) const {
  std::size_t matched = 0;
  for (std::size_t at = text.size(); at-- > 0 && matched < tailLength_;) {
    if (!isDigit(text[at])) continue;
    // With "4567" chosen, matched 0 compares index 3, the "7", then moves toward the front.
    if (text[at] != tailText_[tailLength_ - 1 - matched]) return false;
    ++matched;
  }
  return true;
}

}  // namespace bbsfiles
