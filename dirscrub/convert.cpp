// The phone directory's conversion in large blocks of whole records.
#include "dirscrub/convert.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bbsfiles/phone_directory.h"

namespace dirscrub {
namespace {

constexpr std::size_t kRecordSize = bbsfiles::PhoneDirRecord::kSize;

}  // namespace

bool convertDirectory(platform::File& directory) {
  // The record count rounds up over a partial record at the end: that one
  // is not a record to convert.
  const std::int64_t records = directory.size() / static_cast<std::int64_t>(kRecordSize);
  std::vector<std::uint8_t> block(kBlockRecords * kRecordSize);
  for (std::int64_t first = 0; first < records; first += kBlockRecords) {
    const std::int64_t offset = first * static_cast<std::int64_t>(kRecordSize);
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(records - first, kBlockRecords) * kRecordSize);
    const std::size_t count = directory.readInto(offset, block.data(), wanted) / kRecordSize;
    std::size_t firstChanged = count;
    std::size_t lastChanged = 0;
    for (std::size_t r = 0; r < count; ++r) {
      if (!bbsfiles::stripNumberField(block.data() + r * kRecordSize)) continue;
      if (firstChanged == count) firstChanged = r;
      lastChanged = r;
    }
    if (firstChanged == count) continue;
    const std::size_t from = firstChanged * kRecordSize;
    if (!directory.writeAt(offset + static_cast<std::int64_t>(from), block.data() + from,
                           (lastChanged + 1) * kRecordSize - from)) {
      return false;
    }
  }
  return true;
}

}  // namespace dirscrub
