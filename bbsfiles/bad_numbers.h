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

// Reads the file at the Linux path and reports a matching line; a missing
// file is created holding only the title line.
bool checkBadNumber(const std::string& path, const std::string& number,
                    std::string_view versionText);

// Appends number and CR LF under the file's lock, creating the file
// without a title; starts a line of its own when the file does not end
// with a line ending.
void appendBadNumber(const std::string& path, const std::string& number);

}  // namespace bbsfiles
