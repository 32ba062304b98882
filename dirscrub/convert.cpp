// The phone directory's conversion in large blocks of whole records, into
// a copy that takes the directory's place.
#include "dirscrub/convert.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bbsfiles/phone_directory.h"
#include "platform/file_replacement.h"

namespace dirscrub {
namespace {

constexpr std::size_t kRecordSize = bbsfiles::PhoneDirRecord::kSize;

}  // namespace

Conversion convertDirectory(platform::File& directory, const std::string& path,
                            std::string& problem) {
  // Doors store under this lock, so no record is added meanwhile; one that
  // waits for it finds the name leading to the copy and stores there.
  if (!directory.lockCurrent(path, platform::File::Mode::ReadWrite)) {
    problem = directory.problem();
    return Conversion::Failed;
  }
  platform::FileReplacement copy;
  if (!copy.begin(path)) {
    problem = copy.problem();
    return Conversion::Failed;
  }
  // Room for the whole directory, a partial record at its end included,
  // when that is less than a block: most hold a few thousand records.
  const auto records = static_cast<std::size_t>(directory.size()) / kRecordSize + 1;
  std::vector<std::uint8_t> block(std::min(records, kBlockRecords) * kRecordSize);
  bool changed = false;
  for (std::int64_t offset = 0;;) {
    const std::size_t got = directory.readInto(offset, block.data(), block.size());
    if (got == 0) break;
    const bool blockChanged = bbsfiles::stripNumberFields(block.data(), got);
    changed = blockChanged || changed;
    if (!copy.file().writeAt(offset, block.data(), got)) {
      problem = copy.problem();
      return Conversion::Failed;
    }
    copy.startFlush(offset, got);
    // The directory is replaced, so what it held of a converted block is
    // not read again: its memory takes the copy's next blocks, and a large
    // directory never sits in memory twice over.
    if (blockChanged) directory.dropCached(offset, got);
    offset += static_cast<std::int64_t>(got);
  }
  if (!changed) return Conversion::Unchanged;
  if (!copy.commit()) {
    problem = copy.problem();
    return Conversion::Failed;
  }
  return Conversion::Converted;
}

}  // namespace dirscrub
