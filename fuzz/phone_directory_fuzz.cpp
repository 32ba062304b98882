// The phone directory of any content, scanned and stored to the way a
// verified visit does it: the scan leaves the file as it was (a missing
// one created empty) and finds a duplicate exactly when a record's number,
// read record by record, denotes the chosen line; the store, under the
// lock, refuses a number that another node added since the scan and
// otherwise writes the caller's whole record after the last whole record
// (in place of a partial one at the end), touching no byte before it; and
// the number just stored is found by the next scan.
//
// Input: a byte (bit 0: the file exists; bit 1: another node adds bytes
// between the scan and the store), the chosen number up to LF, with bit 1
// a byte counting the bytes added and those bytes, then the file's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbsfiles/exit_info.h"
#include "bbsfiles/phone_directory.h"
#include "fuzz/fuzz_input.h"
#include "platform/file.h"

namespace {

using bbsfiles::PhoneDirectory;
using bbsfiles::PhoneDirRecord;

// North America's plan without an area code.
const bbsfiles::NumberPlan kPlan;

// A canonical number, which the directory stores as it is and reads back
// as the same line.
bool storedAsIs(const std::string& number) {
  return !number.empty() && bbsfiles::storedLine(number, kPlan) == number;
}

// The duplicate rule on whole strings, record by record (a partial record
// at the end is none).
bool holdsDuplicate(const std::string& file, const std::string& chosen) {
  const bbsfiles::ChosenLine line(chosen, kPlan);
  for (std::size_t at = 0; at + PhoneDirRecord::kSize <= file.size(); at += PhoneDirRecord::kSize) {
    const std::string field = file.substr(at, PhoneDirRecord::kNumberWidth);
    if (line.matches(field)) return true;
  }
  return false;
}

PhoneDirRecord callersRecord(const std::string& number) {
  bbsfiles::ExitInfoRecord caller;
  caller.setUserName("John Caller");
  caller.setUserRecordNumber(42);
  return PhoneDirRecord::prepare(number, caller, "01-02-93");
}

// The record goes after the last whole record, in place of a partial one.
void checkStored(const std::string& before, const std::string& after,
                 const PhoneDirRecord& record) {
  const std::size_t at = before.size() - before.size() % PhoneDirRecord::kSize;
  fuzz::require(after.size() == at + PhoneDirRecord::kSize, "the record ends the file");
  fuzz::require(after.compare(0, at, before, 0, at) == 0, "no byte before the record changes");
  fuzz::require(
      after.compare(at, PhoneDirRecord::kSize, reinterpret_cast<const char*>(record.bytes().data()),
                    PhoneDirRecord::kSize) == 0,
      "the record is written whole");
}

// What another node writes meanwhile: bytes at the end of the file.
void addBytes(const std::string& path, const std::string& bytes) {
  if (bytes.empty()) return;
  fuzz::require(fuzz::opened(path, platform::File::Mode::Append).append(bytes).done(),
                "the other node's bytes are added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const bool exists = flags & 1;
  const std::string chosen = in.line();
  const bbsfiles::ChosenLine line(chosen, kPlan);
  const std::string added = (flags & 2) ? in.take(in.byte()) : std::string();
  const std::string before = exists ? in.rest() : std::string();
  const std::string path = fuzz::scratchFile("USERDIR.DAT", before, exists);

  PhoneDirectory directory;
  fuzz::require(directory.open(path).done(), "the directory opens, a missing one created");
  const bool duplicate = directory.scan(line);
  fuzz::require(fuzz::fileContent(path) == before, "the scan changes nothing");
  fuzz::require(duplicate == holdsDuplicate(before, chosen),
                "the scan finds a duplicate exactly where the rule does");
  if (duplicate) return 0;  // the run ends there

  addBytes(path, added);
  const std::string meanwhile = before + added;
  const PhoneDirRecord record = callersRecord(chosen);
  const PhoneDirectory::Store stored = directory.store(record, line).result;
  fuzz::require(!directory.opened(), "the store closes the directory");
  if (holdsDuplicate(meanwhile, chosen)) {
    fuzz::require(stored == PhoneDirectory::Store::Duplicate,
                  "a number another node stored since the scan is refused");
    fuzz::require(fuzz::fileContent(path) == meanwhile, "a refused store writes nothing");
    return 0;
  }
  fuzz::require(stored == PhoneDirectory::Store::Stored, "the record is stored");
  checkStored(meanwhile, fuzz::fileContent(path), record);

  if (storedAsIs(chosen)) {
    PhoneDirectory next;
    fuzz::require(next.open(path) && next.scan(line),
                  "the number just stored is a duplicate next time");
  }
  return 0;
}
