// The bad-number file: a text file of entries, one a line; a number that
// ends with an entry is never called back.
#pragma once

#include <string>
#include <string_view>

namespace bbsfiles {

// The last line.size() characters of number equal line; an empty line
// matches every number, a line longer than the number none.
bool matchesBadNumber(std::string_view number, std::string_view line);

// The title line written when the check creates the file.
std::string badNumberTitle(std::string_view versionText);

struct BadNumberCheck {
  // Unusable: the file is there but cannot be read (or is no regular
  // file), or it is missing and cannot be created.
  enum class Result { Passed, Flagged, Unusable };
  Result result;
  std::string problem;  // why, when Unusable
};

// Reads the file at the Linux path a block at a time, holding only the
// line at hand, and reports whether a line flags number; a missing file
// is created holding only the title line.
BadNumberCheck checkBadNumber(const std::string& path, std::string_view number,
                              std::string_view versionText);

// Appends number and CR LF under the file's lock, creating the file
// without a title; starts a line of its own when the file does not end
// with a line ending. Returns why it could not, empty once written.
std::string appendBadNumber(const std::string& path, const std::string& number);

}  // namespace bbsfiles
