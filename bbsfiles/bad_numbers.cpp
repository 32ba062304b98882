// The bad-number file: entries read as numbers, the check that creates a
// missing file with its title, and the lock-out line added after a voice
// answer.
#include "bbsfiles/bad_numbers.h"

#include "platform/file.h"
#include "util/constants.h"

namespace bbsfiles {

bool matchesBadNumber(std::string_view number, std::string_view line, const NumberPlan& plan) {
  return sameLine(number, storedLine(line, plan), plan);
}

std::string badNumberTitle(std::string_view versionText) {
  return "%%% Tessaly " + std::string(versionText) + " -  Bad Number Control File %%%";
}

BadNumberCheck checkBadNumber(const std::string& path, std::string_view number,
                              const NumberPlan& plan, std::string_view versionText) {
  using Result = BadNumberCheck::Result;
  platform::File file;
  if (!file.open(path, platform::File::Mode::Read) && file.notFound()) {
    // Only the node that creates the file writes the title; a node that
    // finds it made meanwhile reads it.
    if (file.createWith(path, badNumberTitle(versionText) + std::string(util::kCRLF))) {
      return {Result::Passed, {}};
    }
    std::string cannotCreate = file.problem();
    if (!file.open(path, platform::File::Mode::Read)) {
      return {Result::Unusable, file.notFound() ? cannotCreate : file.problem()};
    }
  }
  if (!file.isOpen()) return {Result::Unusable, file.problem()};
  bool flagged = false;
  platform::LineReader reader(kLongestBadNumberEntry);
  reader.read(file, [&](const platform::TextLine& line) {
    flagged = line.whole && matchesBadNumber(number, line.text, plan);
    return !flagged;
  });
  return {flagged ? Result::Flagged : Result::Passed, {}};
}

std::string appendBadNumber(const std::string& path, const std::string& number) {
  platform::File file;
  if (!file.open(path, platform::File::Mode::ReadWriteCreate)) return file.problem();
  file.lock();
  // The sysop's editor may have left the last entry without its ending:
  // the number must not run into it.
  const std::string line =
      std::string(file.lineBreakBeforeAppend()) + number + std::string(util::kCRLF);
  const bool written = file.append(line);
  file.unlock();
  return written ? std::string() : file.problem();
}

}  // namespace bbsfiles
