// A whole visit in a scratch directory: the configuration file, the
// caller's EXITINFO.BBS, the door run in the simulated world, and what a
// sysop checks afterwards.
#pragma once

#include <string>
#include <vector>

#include "bbsfiles/exit_info.h"
#include "platform/tests/temp_dir.h"
#include "sim/world.h"

namespace sim {

// A caller record with the fields the door reads, in either layout.
struct CallerFields {
  const bbsfiles::ExitInfoLayout* layout = &bbsfiles::kRemoteAccess1;
  std::uint16_t baudRate = 2400;
  std::string userName = "John Caller";
  std::string location = "Springfield";
  std::string password = "SECRET";
  std::string dataPhone = "555-123-4567";
  std::string homePhone = "(555)7654321";
  std::uint8_t flagA = 0x0F;
  std::int16_t userRecordNumber = 42;
};
bbsfiles::ExitInfoRecord makeCallerRecord(const CallerFields& fields);

class Visit {
 public:
  Visit();
  ~Visit();
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  // The scratch directory the run works in (its current directory).
  const std::string& dir() const { return dir_.path(); }
  void writeFile(const std::string& name, const std::string& content);
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;
  void writeConfig(const std::vector<std::string>& lines, const std::string& name = "ts.cfg");
  // EXITINFO.BBS with the caller's fields; a 1.x record has 24 bytes of
  // the BBS's after it.
  void writeCaller(const CallerFields& fields, const std::string& name = "exitinfo.bbs");

  // Runs the door once in the world; returns its ERRORLEVEL.
  int run(const std::string& commandTail = "");
  // What the last run told the sysop on standard error.
  const std::vector<std::string>& reasons() const { return reasons_; }

  // The log's lines without the date and time: marker, a blank, the text.
  std::vector<std::string> logEntries(const std::string& name = "tessaly.log") const;

  World world;

 private:
  platform::testing::TempDir dir_;
  std::string previousDir_;
  std::vector<std::string> reasons_;
};

}  // namespace sim
