// The bad-number file: entries read as numbers, the check that creates a
// missing file with its title, and the lock-out line added after a voice
// answer.
#include "bbsfiles/bad_numbers.h"

#include <bit>
#include <cstring>
#include <vector>

#include "bbsfiles/byte_words.h"
#include "bbsfiles/number_tail.h"
#include "platform/file.h"
#include "util/characters.h"

namespace bbsfiles {

namespace {

// A line the block cuts off is kept up to one byte past the longest
// entry, so that a CR there can still be told from a line too long.
constexpr std::size_t kKept = kLongestBadNumberEntry + 1;
// Bytes in front of a line that NumberTail's look at the line may read.
constexpr std::size_t kLookBack = 16;
// Bytes looked at for line ends at a time (and read past the block's end).
constexpr std::size_t kStep = 16;
// The title line's text around its version and the " - " after it.
constexpr std::string_view kTitleStart = "%%% Tessaly ";
constexpr std::string_view kTitleEnd = " Bad Number Control File %%%";

// Whether the line from begin to end (without its LF) flags number: an
// entry up to the longest, without a CR at its end, read as a number
// when its last digits may be the number's.
bool lineFlags(const char* begin, const char* end, const NumberTail& tail,
               const ChosenLine& number) {
  if (!tail.mayMatchLine(end, static_cast<std::size_t>(end - begin))) return false;
  std::string_view line(begin, static_cast<std::size_t>(end - begin));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.size() <= kLongestBadNumberEntry && number.matches(line);
}

// Reads the file a block at a time and looks at each line where it lies,
// holding no more than the block and the start of a line it cut: the
// lines are those split at LF, and the last one needs none.
bool anyLineFlags(const platform::File& file, const ChosenLine& number) {
  const NumberTail tail(number.canonical());
  // The line the last block cut goes right in front of the next one.
  std::vector<char> buffer(kLookBack + kKept + kBadNumberBlock + kStep);
  char* const blockStart = buffer.data() + kLookBack + kKept;
  std::size_t kept = 0;
  bool tooLong = false;  // the line at hand is longer than any entry
  for (std::int64_t offset = 0;;) {
    const std::size_t got = file.readInto(offset, blockStart, kBadNumberBlock);
    offset += static_cast<std::int64_t>(got);
    const char* const end = blockStart + got;
    const char* line = blockStart - kept;
    for (std::size_t at = 0; at < got; at += kStep) {
      unsigned ends = words::placesOf16(blockStart + at, '\n');
      if (got - at < kStep) ends &= (1u << (got - at)) - 1;
      for (; ends != 0; ends &= ends - 1) {
        const char* lineEnd = blockStart + at + static_cast<unsigned>(std::countr_zero(ends));
        if (!tooLong && lineFlags(line, lineEnd, tail, number)) return true;
        tooLong = false;
        line = lineEnd + 1;
      }
    }
    const auto rest = static_cast<std::size_t>(end - line);
    if (got == 0) return rest > 0 && !tooLong && lineFlags(line, end, tail, number);
    tooLong = tooLong || rest > kKept;
    kept = tooLong ? 0 : rest;
    std::memmove(blockStart - kept, line, kept);
  }
}

}  // namespace

std::string badNumberTitle(std::string_view versionText) {
  return std::string(kTitleStart) + std::string(versionText) + " - " + std::string(kTitleEnd);
}

bool isBadNumberTitle(std::string_view line) {
  return line.starts_with(kTitleStart) && line.ends_with(kTitleEnd);
}

BadNumberCheck checkBadNumber(const std::string& path, const ChosenLine& number,
                              std::string_view versionText) {
  using Result = BadNumberResult;
  platform::File file;
  platform::Outcome opened = file.open(path, platform::File::Mode::Read);
  if (!opened && file.notFound()) {
    // Only the node that creates the file writes the title; a node that
    // finds it made meanwhile reads it.
    const platform::Outcome created =
        file.createWith(path, badNumberTitle(versionText) + util::kCRLF);
    if (created) return {Result::Passed, {}};
    opened = file.open(path, platform::File::Mode::Read);
    if (!opened && file.notFound()) opened = created;
  }
  if (!opened) return {Result::Unusable, opened};
  const bool flagged = anyLineFlags(file, number);
  return {flagged ? Result::Flagged : Result::Passed, {}};
}

platform::Outcome appendBadNumber(const std::string& path, const std::string& number) {
  platform::File file;
  if (platform::Outcome opened = file.open(path, platform::File::Mode::ReadWriteCreate); !opened) {
    return opened;
  }
  file.lock();
  // The sysop's editor may have left the last entry without its ending:
  // the number must not run into it.
  const std::string line = std::string(file.lineBreakBeforeAppend()) + number + util::kCRLF;
  platform::Outcome written = file.append(line);
  file.unlock();
  return written;
}

}  // namespace bbsfiles
