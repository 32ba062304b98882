// The bad-number file of any content, checked and added to the way a visit
// does it: the check never changes a file that exists and creates a missing
// one holding only the title line; locking a number out keeps every entry
// as it was and adds the number as one entry of its own, which the next
// check flags.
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
#include "util/constants.h"

namespace {

// The caller's number as line input delivers it: a CR ends the line, so
// none is ever in it.
std::string typedNumber(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool exists = in.byte() & 1;
  const std::string number = typedNumber(in.line());
  const std::string given = exists ? in.rest() : std::string();
  const std::string path = fuzz::scratchFile("BADNUM.TXT", given, exists);

  const bool flagged = bbsfiles::checkBadNumber(path, number, util::kVersionText);
  const std::string before = fuzz::fileContent(path);
  if (exists) {
    fuzz::require(before == given, "the check changes nothing");
  } else {
    fuzz::require(before == bbsfiles::badNumberTitle(util::kVersionText) + std::string(util::kCRLF),
                  "a missing file is created holding the title line");
    fuzz::require(!flagged, "the title line flags no number");
  }

  bbsfiles::appendBadNumber(path, number);
  const std::string after = fuzz::fileContent(path);
  std::vector<std::string> entries = platform::splitLines(before);
  entries.push_back(number);
  fuzz::require(after.starts_with(before), "the lock-out only adds to the file");
  fuzz::require(platform::splitLines(after) == entries,
                "the entries stay as they were, the number one of its own");
  fuzz::require(bbsfiles::checkBadNumber(path, number, util::kVersionText),
                "the number locked out is flagged next time");
  return 0;
}
