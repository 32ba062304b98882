// DOS file names on Linux. The BBS and the sysop write names the DOS way:
// "\" separates, letters match whatever case the file system holds
// (TS.CFG opens ts.cfg), and a drive letter maps to a directory through
// TESSALY_DRIVE_<letter>. A name that does not exist yet resolves with its
// missing part exactly as written, so a new file gets the name as written.
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace platform {

class DosFiles {
 public:
  explicit DosFiles(Environment environment = {});
  // The Linux path for a DOS file name.
  std::string resolve(std::string_view dosName) const;
  // True when the name is a regular file that can be opened for reading.
  bool canRead(std::string_view dosName) const;
  // One line for the sysop about a file that failed: what names it (a
  // keyword of the configuration), the name as written, the problem, and
  // the Linux path tried, with a word on a drive letter that maps to no
  // directory ("VALIDGOODBYE C:\BBS\VALID.TXT: no such file or directory
  // (tried bbs/valid.txt; TESSALY_DRIVE_C is not set)").
  std::string describeProblem(std::string_view label, std::string_view dosName,
                              std::string_view problem) const;

 private:
  Environment environment_;
};

}  // namespace platform
