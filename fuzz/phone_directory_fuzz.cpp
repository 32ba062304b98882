// The phone directory of any content, scanned and appended to the way a
// verified visit does it: the scan leaves the file as it was (a missing one
// created empty); the append writes the caller's whole record at the place
// the file's length gives, touching no byte before it; and the number just
// stored is found by the next scan.
//
// Input: a byte (bit 0: the file exists), the chosen number up to LF, then
// the file's bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbsfiles/exit_info.h"
#include "bbsfiles/phone_directory.h"
#include "fuzz/fuzz_input.h"

namespace {

using bbsfiles::PhoneDirRecord;

// A number the directory stores as it is: it fits the field, and neither
// the blanks trimmed nor the punctuation removed by the scan change it.
bool storedAsIs(const std::string& number) {
  return !number.empty() && number.size() <= PhoneDirRecord::kNumberWidth &&
         number.find_first_of(" -()") == std::string::npos;
}

PhoneDirRecord callersRecord(const std::string& number) {
  bbsfiles::ExitInfoRecord caller;
  caller.setUserName("John Caller");
  caller.setUserRecordNumber(42);
  return PhoneDirRecord::prepare(number, caller, "01-02-93");
}

// Where the record must go: the file's length in records rounded to the
// nearest whole one, a half to the even one (the way the floating-point
// unit rounds by default), as the record number minus one.
std::size_t recordPlace(std::size_t fileLength) {
  double records = std::nearbyint(static_cast<double>(fileLength) / PhoneDirRecord::kSize);
  return static_cast<std::size_t>(records) * PhoneDirRecord::kSize;
}

void checkAppend(const std::string& before, const std::string& after,
                 const PhoneDirRecord& record) {
  const std::size_t at = recordPlace(before.size());
  fuzz::require(after.size() == at + PhoneDirRecord::kSize, "the record ends the file");
  std::size_t kept = std::min(before.size(), at);
  fuzz::require(after.compare(0, kept, before, 0, kept) == 0, "no byte before the record changes");
  fuzz::require(after.find_first_not_of('\0', kept) >= at, "a gap before the record stays empty");
  fuzz::require(
      after.compare(at, PhoneDirRecord::kSize, reinterpret_cast<const char*>(record.bytes().data()),
                    PhoneDirRecord::kSize) == 0,
      "the record is written whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool exists = in.byte() & 1;
  const std::string chosen = in.line();
  const std::string before = exists ? in.rest() : std::string();
  const std::string path = fuzz::scratchFile("USERDIR.DAT", before, exists);

  bbsfiles::PhoneDirectory directory;
  const bool duplicate = directory.scan(path, chosen);
  fuzz::require(directory.opened(), "the directory opens, a missing one created");
  fuzz::require(fuzz::fileContent(path) == before, "the scan changes nothing");
  fuzz::require(!before.empty() || !duplicate, "an empty directory holds no duplicate");
  if (duplicate) return 0;  // the run ends there

  const PhoneDirRecord record = callersRecord(chosen);
  directory.append(record);
  checkAppend(before, fuzz::fileContent(path), record);

  if (storedAsIs(chosen)) {
    bbsfiles::PhoneDirectory next;
    fuzz::require(next.scan(path, chosen), "the number just stored is a duplicate next time");
  }
  return 0;
}
