// The bad-number file: a text file of entries, one a line; a number whose
// line an entry denotes is never called back.
#pragma once

#include <string>
#include <string_view>

#include "bbsfiles/phone_numbers.h"
#include "platform/outcome.h"

namespace bbsfiles {

// The longest line read as an entry, a number written with all the
// punctuation and blanks a sysop or an older tool may put in it; a longer
// one flags nothing.
constexpr std::size_t kLongestBadNumberEntry = 64;

// The check reads the file this many bytes at a time.
constexpr std::size_t kBadNumberBlock = 256 * 1024;

// The title line written when the check creates the file.
std::string badNumberTitle(std::string_view versionText);
// A title line as this version or an earlier one wrote it, whatever its
// version text.
bool isBadNumberTitle(std::string_view line);

// Unusable: the file is there but cannot be read (or is no regular file),
// or it is missing and cannot be created; the outcome tells why.
enum class BadNumberResult { Passed, Flagged, Unusable };
using BadNumberCheck = platform::Reported<BadNumberResult>;

// Reads the file at the Linux path a block at a time, holding only the
// line at hand, and reports whether a line flags the chosen line: an
// entry up to the longest that denotes it (ChosenLine::matches); a missing
// file is created holding only the title line.
BadNumberCheck checkBadNumber(const std::string& path, const ChosenLine& number,
                              std::string_view versionText);

// Appends number and CR LF under the file's lock, creating the file
// without a title; starts a line of its own when the file does not end
// with a line ending.
platform::Outcome appendBadNumber(const std::string& path, const std::string& number);

}  // namespace bbsfiles
