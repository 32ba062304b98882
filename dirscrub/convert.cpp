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

// Copies the directory into the new version a block at a time, every
// number field without its punctuation; tells whether any changed.
platform::Reported<bool> copyConverted(platform::File& directory, platform::FileReplacement& copy) {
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
    if (platform::Outcome written = copy.file().writeAt(offset, block.data(), got); !written) {
      return {changed, written};
    }
    copy.startFlush(offset, got);
    // The directory is replaced, so what it held of a converted block is
    // not read again: its memory takes the copy's next blocks, and a large
    // directory never sits in memory twice over.
    if (blockChanged) directory.dropCached(offset, got);
    offset += static_cast<std::int64_t>(got);
  }
  return {changed, {}};
}

}  // namespace

platform::Reported<Conversion> convertDirectory(platform::File& directory,
                                                const std::string& path) {
  // Doors store under this lock, so no record is added meanwhile; one that
  // waits for it finds the name leading to the copy and stores there.
  if (platform::Outcome locked = directory.lockCurrent(path, platform::File::Mode::ReadWrite);
      !locked) {
    return {Conversion::Failed, locked};
  }
  platform::FileReplacement copy;
  if (platform::Outcome begun = copy.begin(path); !begun) return {Conversion::Failed, begun};
  const platform::Reported<bool> copied = copyConverted(directory, copy);
  if (!copied.outcome) return {Conversion::Failed, copied.outcome};
  if (!copied.result) return {Conversion::Unchanged, {}};
  if (platform::Outcome committed = copy.commit(); !committed) {
    return {Conversion::Failed, committed};
  }
  return {Conversion::Converted, {}};
}

}  // namespace dirscrub
