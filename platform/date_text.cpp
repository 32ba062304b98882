/*
 * Builds dates and times from two-digit fields joined by separators; only longDate writes the year
 * in full.
 */
#include "platform/date_text.h"

namespace platform {

std::string twoDigits(int value) {
  // The remainder leaves two digits for values from 0 up: 2026 gives "26" and 5 gives "05".
  value %= 100;
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

std::string shortDate(const platform::DateTime& when) {
  return twoDigits(when.month) + "-" + twoDigits(when.day) + "-" + twoDigits(when.year);
}

std::string longDate(const platform::DateTime& when) {
  return twoDigits(when.month) + "-" + twoDigits(when.day) + "-" + std::to_string(when.year);
}

std::string timeOfDay(const platform::DateTime& when) {
  return twoDigits(when.hour) + ":" + twoDigits(when.minute) + ":" + twoDigits(when.second);
}

}  // namespace platform
