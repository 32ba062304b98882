// The activity log's lines as the tests compare them: the marker, a blank
// and the text, without the date and time of the BINK layout.
#pragma once

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace logging::testing {

// One line's entry; none for a line without the door's " TSLY " tag (the
// header block, the FD layout).
inline std::optional<std::string> logEntry(std::string_view line) {
  const std::size_t text = line.find(" TSLY ");
  if (text == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, 1)) + " " + std::string(line.substr(text + 6));
}

// The entries of a whole log, its lines ended by CR LF.
inline std::vector<std::string> logEntries(const std::string& log) {
  std::vector<std::string> entries;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::optional<std::string> entry = logEntry(line)) entries.push_back(*entry);
  }
  return entries;
}

}  // namespace logging::testing
