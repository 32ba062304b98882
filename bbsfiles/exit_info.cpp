// EXITINFO.BBS: the layout a file holds, the record's string fields, and
// the reading and writing of the record.
#include "bbsfiles/exit_info.h"

#include <algorithm>

#include "platform/file_replacement.h"

namespace bbsfiles {

// The result points at one of the two shared layout constants, never at a copy, because
// ExitInfoRecord::remoteAccess2 and operator== compare layouts by address. A size of 1024 still
// gives the 1.x layout, while 1025 to 2362 gives none.
const ExitInfoLayout* layoutForSize(std::int64_t size) {
  if (size >= static_cast<std::int64_t>(kRemoteAccess2.size)) return &kRemoteAccess2;
  if (size >= static_cast<std::int64_t>(kRemoteAccess1.size) && size <= kLargestRemoteAccess1File) {
    return &kRemoteAccess1;
  }
  return nullptr;
}

platform::Outcome readableSize(std::int64_t size) {
  if (layoutForSize(size)) return {};
  const std::string holds = "holds " + std::to_string(size) + " bytes";
  // Only sizes below 476 or from 1025 to 2362 get this far, so two messages cover every refusal.
  if (size < static_cast<std::int64_t>(kRemoteAccess1.size)) {
    return platform::Outcome::failed(holds + ", too few for a caller record (" +
                                     std::to_string(kRemoteAccess1.size) + " or more)");
  }
  return platform::Outcome::failed(
      holds + ": more than a RemoteAccess 1.x record (" + std::to_string(kRemoteAccess1.size) +
      " to " + std::to_string(kLargestRemoteAccess1File) + "), fewer than a 2.x one (" +
      std::to_string(kRemoteAccess2.size) + " or more), so likely a 2.x record cut short");
}

std::string ExitInfoRecord::text(std::size_t at, std::size_t width) const {
  // The length byte comes from the file and may exceed the area: a stored 40 in a 35-character
  // field is cut to 35, or the copy would run into the next field.
  std::size_t length = std::min<std::size_t>(bytes_[at], width);
  return {bytes_.begin() + at + 1, bytes_.begin() + at + 1 + length};
}

void ExitInfoRecord::setText(std::size_t at, std::size_t width, const std::string& value) {
  std::size_t length = std::min(value.size(), width);
  auto area = bytes_.begin() + at + 1;
  // copy_n returns the place after the last character copied, so the blanks start there and wipe
  // what a longer old value left: "Bob" in a 35-character area is followed by 32 blanks.
  std::fill(std::copy_n(value.begin(), length, area), area + width, ' ');
  bytes_[at] = static_cast<std::uint8_t>(length);
}

bool readExitInfo(const platform::File& file, ExitInfoRecord& record) {
  const ExitInfoLayout* layout = layoutForSize(file.size());
  if (!layout) return false;
  // Filled apart from the caller's record, then moved over it, so that layout and bytes change
  // together.
  ExitInfoRecord read(*layout);
  file.readInto(0, read.bytes().data(), layout->size);
  record = std::move(read);
  return true;
}

namespace {

// The file as it is now, with the record over its start; a file that
// shrank since it was read takes only the bytes it has.
std::string replacedContent(const platform::File& file, const ExitInfoRecord& record) {
  std::string content = file.readAll();
  const std::size_t count = std::min(content.size(), record.bytes().size());
  std::copy_n(record.bytes().begin(), count, content.begin());
  return content;
}

}  // namespace

platform::Outcome writeExitInfo(const std::string& path, const ExitInfoRecord& record) {
  platform::File old;
  if (platform::Outcome opened = old.open(path, platform::File::Mode::ReadWrite); !opened) {
    return opened;
  }
  // Taken before replacedContent reads the file, so the bytes after the record are read under the
  // lock.
  old.lock();
  platform::FileReplacement replacement;
  if (platform::Outcome begun = replacement.begin(path); !begun) return begun;
  if (platform::Outcome written = replacement.file().append(replacedContent(old, record));
      !written) {
    return written;
  }
  return replacement.commit();
}

platform::Outcome canReplaceExitInfo(const std::string& path) {
  platform::File file;
  // The same mode writeExitInfo opens with, so a file it could not open is found here; nothing is
  // written.
  if (platform::Outcome opened = file.open(path, platform::File::Mode::ReadWrite); !opened) {
    return platform::Outcome::failed("cannot be opened for writing: " + opened.why());
  }
  return platform::FileReplacement::canReplace(path);
}

}  // namespace bbsfiles
