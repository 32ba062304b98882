// The bad-number file of any content, checked and added to the way a visit
// does it: the check never changes a file that exists, creates a missing
// one holding only the title line (and passes the number), and flags the
// number exactly when one of an existing file's lines does; the file's
// lines reach it as they are, also across the blocks it reads; locking a
// number out keeps every entry as it was and adds the number as one entry
// of its own, which the next check flags when it is a line the door calls.
//
// Input: a byte (bit 0: the file exists), the number up to LF, then the
// file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bbsfiles/bad_numbers.h"
#include "fuzz/fuzz_input.h"
#include "platform/file.h"
#include "util/characters.h"
#include "util/version.h"

namespace {

using Result = bbsfiles::BadNumberResult;

// North America's plan without an area code.
const bbsfiles::NumberPlan kPlan;

// The caller's number as line input delivers it: a CR ends the line, so
// none is ever in it.
std::string typedNumber(std::string text) {
  std::erase(text, '\r');
  return text;
}

bool flaggedByALine(const std::string& file, const std::string& number) {
  const bbsfiles::ChosenLine chosen(number, kPlan);
  for (const std::string& line : platform::splitLines(file)) {
    if (line.size() <= bbsfiles::kLongestBadNumberEntry && chosen.matches(line)) {
      return true;
    }
  }
  return false;
}

Result check(const std::string& path, const std::string& number) {
  const bbsfiles::BadNumberCheck checked =
      bbsfiles::checkBadNumber(path, bbsfiles::ChosenLine(number, kPlan), util::kVersionText);
  fuzz::require(checked.result != Result::Unusable, "a scratch file is usable");
  return checked.result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool exists = in.byte() & 1;
  const std::string number = typedNumber(in.line());
  const std::string given = exists ? in.rest() : std::string();
  const std::string path = fuzz::scratchFile("BADNUM.TXT", given, exists);

  const Result flagged = check(path, number);
  const std::string before = fuzz::fileContent(path);
  const std::string title = bbsfiles::badNumberTitle(util::kVersionText);
  if (exists) {
    fuzz::require(before == given, "the check changes nothing");
  } else {
    fuzz::require(before == title + util::kCRLF,
                  "a missing file is created holding the title line");
  }
  // A file the check had to create passes the number whatever its title
  // line would say (no number of digits ends with it).
  fuzz::require((flagged == Result::Flagged) == (exists && flaggedByALine(before, number)),
                "a number is flagged exactly when a line of an existing file flags it");

  fuzz::require(bbsfiles::appendBadNumber(path, number).done(), "the lock-out is written");
  const std::string after = fuzz::fileContent(path);
  std::vector<std::string> entries = platform::splitLines(before);
  entries.push_back(number);
  fuzz::require(after.starts_with(before), "the lock-out only adds to the file");
  fuzz::require(platform::splitLines(after) == entries,
                "the entries stay as they were, the number one of its own");
  const bool canonical = !number.empty() && bbsfiles::storedLine(number, kPlan) == number;
  fuzz::require(!canonical || check(path, number) == Result::Flagged,
                "the number locked out is flagged next time");
  return 0;
}
