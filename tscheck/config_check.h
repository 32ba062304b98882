// tscheck's look at a configuration file before the BBS runs the door on
// it: the lines the door ignores or reads otherwise than they look, the
// settings whose absence ends every visit, the files it names and the
// serial port it leads to. The file is read with the door's own reader,
// and names are resolved with the door's own DOS-name rules.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/serial_line.h"

namespace tscheck {

enum class Severity { note, warning, error };

struct Report {
  int line = 0;  // 0: the file as a whole
  Severity severity = Severity::note;
  std::string text;
  bool operator==(const Report&) const = default;
};

// Why a line was not opened at all.
enum class LeftAlone { no, asked, console };

// What opening a port gave.
struct PortOutcome {
  bool opened = false;
  bool carrier = false;
  std::string problem;  // the line's own account of what went wrong
  LeftAlone leftAlone = LeftAlone::no;
};
using PortProbe = std::function<PortOutcome(const platform::PortSetting&)>;

// Opens the line the way the door does, within the back end's own time
// limits, looks at carrier detect and closes it again, which puts the
// line's settings back. The system console is left alone.
PortOutcome probePort(const platform::PortSetting& setting,
                      const platform::LinePlaces& places = {});
// The same for a line made already.
PortOutcome probeLine(platform::SerialLine& line);

// Every report on the configuration text, ordered by line, the reports on
// the file as a whole last. Relative file names are taken from the
// current directory, as the door takes them.
std::vector<Report> checkConfig(std::string_view text, const platform::Environment& environment,
                                const PortProbe& probe);

// "NAME:LINE: error: text", or "NAME: error: text" for the whole file.
std::string formatReport(std::string_view configName, const Report& report);

}  // namespace tscheck
