// The phone directory: the duplicate rule, the scan of the stored numbers,
// the record of a verified caller and its append under the file's lock.
#include "bbsfiles/phone_directory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "bbsfiles/byte_words.h"
#include "bbsfiles/number_tail.h"
#include "util/text.h"

namespace bbsfiles {
namespace {

// The number field of a whole record.
std::string_view numberField(const std::uint8_t* record) {
  return {reinterpret_cast<const char*>(record), PhoneDirRecord::kNumberWidth};
}

// The offset of the first whole record from offset at on in a block of
// bytes whose number field may denote the chosen line; bytes when none.
// Four records are looked at a time, with one test for all four.
std::size_t nextMayMatch(const NumberTail& tail, const std::uint8_t* block, std::size_t at,
                         std::size_t bytes) {
  constexpr std::size_t kSize = PhoneDirRecord::kSize;
  for (; at + 4 * kSize <= bytes; at += 4 * kSize) {
    const std::uint8_t* four = block + at;
    if (tail.mayMatchField(four) | tail.mayMatchField(four + kSize) |
        tail.mayMatchField(four + 2 * kSize) | tail.mayMatchField(four + 3 * kSize)) {
      break;
    }
  }
  for (; at + kSize <= bytes; at += kSize) {
    if (tail.mayMatchField(block + at)) return at;
  }
  return bytes;
}

}  // namespace

std::string stripPhonePunctuation(std::string text) {
  for (char ch : {'-', '(', ')'}) util::removeChar(text, ch);
  return text;
}

namespace {

constexpr std::size_t kNumberWidth = PhoneDirRecord::kNumberWidth;
using words::kEachByte;

// Bit i set where byte i of the word's eight is "-", "(" or ")".
unsigned punctuationPlaces(std::uint64_t word) {
  return words::bytePlaces(words::zeroBytes(word ^ ('-' * kEachByte)) |
                           words::zeroBytes((word | kEachByte) ^ (')' * kEachByte)));
}

// For every set of punctuation places in a number field (bit i for byte
// i), where each byte of the stripped field comes from: the kept bytes in
// their order, then kNumberWidth, which stands for a blank.
using StrippedOrder = std::array<std::uint8_t, kNumberWidth>;
constexpr auto kStrippedOrders = [] {
  std::array<StrippedOrder, 1 << kNumberWidth> orders{};
  for (std::size_t places = 0; places < orders.size(); ++places) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < kNumberWidth; ++i) {
      if ((places >> i & 1) == 0) orders[places][kept++] = static_cast<std::uint8_t>(i);
    }
    while (kept < kNumberWidth) orders[places][kept++] = kNumberWidth;
  }
  return orders;
}();

// Bit i set where byte i of a number field is "-", "(" or ")", found a
// word at a time: most fields of a directory that is converted again hold
// none, and pass with this look.
unsigned punctuationIn(const std::uint8_t* field) {
  return punctuationPlaces(words::wordAt(field)) | punctuationPlaces(words::wordAt(field + 4)) << 4;
}

// The field without the bytes at the punctuation places, blank-filled.
void strip(std::uint8_t* field, unsigned places) {
  std::array<std::uint8_t, kNumberWidth + 1> was{};
  std::copy_n(field, kNumberWidth, was.begin());
  was[kNumberWidth] = ' ';
  const StrippedOrder& order = kStrippedOrders[places];
  for (std::size_t i = 0; i < kNumberWidth; ++i) field[i] = was[order[i]];
}

}  // namespace

bool stripNumberField(std::uint8_t* field) {
  const unsigned places = punctuationIn(field);
  if (places != 0) strip(field, places);
  return places != 0;
}

bool stripNumberFields(std::uint8_t* records, std::size_t bytes) {
  bool changed = false;
  for (std::size_t at = 0; at + PhoneDirRecord::kSize <= bytes; at += PhoneDirRecord::kSize) {
    const unsigned places = punctuationIn(records + at);
    if (places == 0) continue;
    strip(records + at, places);
    changed = true;
  }
  return changed;
}

PhoneDirRecord PhoneDirRecord::prepare(const std::string& number, const ExitInfoRecord& caller,
                                       const std::string& dateAdded) {
  PhoneDirRecord record;
  record.setPhoneNumber(number);
  auto& bytes = record.bytes_;
  bytes[12] = caller.userNameLength();
  std::copy_n(caller.userNameArea(), 35, bytes.begin() + 13);
  std::string date = dateAdded.substr(0, 8);
  date.resize(8, ' ');
  std::copy(date.begin(), date.end(), bytes.begin() + 48);
  auto userRecord = static_cast<std::uint16_t>(caller.userRecordNumber());
  bytes[56] = userRecord & 0xFF;
  bytes[57] = userRecord >> 8;
  bytes[58] = bytes[59] = 0;
  return record;
}

std::string PhoneDirRecord::phoneNumber() const {
  return {bytes_.begin(), bytes_.begin() + kNumberWidth};
}

void PhoneDirRecord::setPhoneNumber(const std::string& number) {
  std::size_t length = std::min(number.size(), kNumberWidth);
  auto field = bytes_.begin();
  std::fill(std::copy_n(number.begin(), length, field), field + kNumberWidth, ' ');
}

platform::Outcome PhoneDirectory::open(const std::string& path) {
  path_ = path;
  scannedTo_ = 0;
  partialTail_ = 0;
  return file_.open(path, platform::File::Mode::ReadWriteCreate);
}

bool PhoneDirectory::scan(const ChosenLine& chosen) {
  return findDuplicate(0, chosen);
}

bool PhoneDirectory::findDuplicate(std::int64_t from, const ChosenLine& chosen) {
  // A small directory gets a small buffer: the blocks are for the large.
  const std::int64_t left = std::max<std::int64_t>(file_.size() - from, 0);
  const std::size_t blockSize =
      std::min<std::size_t>(kScanBlock,
                            static_cast<std::size_t>(left) / PhoneDirRecord::kSize + 1) *
      PhoneDirRecord::kSize;
  std::vector<std::uint8_t> block(blockSize);
  const NumberTail tail(chosen.canonical());
  for (std::int64_t offset = from;;) {
    const std::size_t got = file_.readInto(offset, block.data(), blockSize);
    offset += static_cast<std::int64_t>(got);
    scannedTo_ = offset;
    // A partial record at the end is no record: a store cut short left it
    // (and the next store replaces it), or another node is writing it now
    // (and the check under the lock reads it whole).
    for (std::size_t at = nextMayMatch(tail, block.data(), 0, got); at < got;
         at = nextMayMatch(tail, block.data(), at + PhoneDirRecord::kSize, got)) {
      if (chosen.matches(numberField(block.data() + at))) return true;
    }
    if (got < blockSize) return false;
  }
}

platform::Reported<PhoneDirectory::Store> PhoneDirectory::store(const PhoneDirRecord& record,
                                                                const ChosenLine& chosen) {
  // dirscrub puts a converted copy in the directory's place under the
  // lock of the file it replaces: the records scanned are in the copy at
  // the same places, and new ones go there.
  const platform::Outcome locked =
      file_.isOpen() ? file_.lockCurrent(path_, platform::File::Mode::ReadWriteCreate)
                     : platform::Outcome::failed(platform::errorText(EBADF));
  if (!locked) {
    file_.close();
    return {Store::Failed, locked};
  }
  // The check and the length are taken under the lock, so two nodes never
  // pick the same record number nor store the same number twice. The
  // record the scan ended in may have been written whole since.
  const std::int64_t recordSize = PhoneDirRecord::kSize;
  platform::Reported<Store> stored{Store::Duplicate, {}};
  if (!findDuplicate(scannedTo_ - scannedTo_ % recordSize, chosen)) {
    stored.outcome = writeAtLastBoundary(record);
    stored.result = stored.outcome ? Store::Stored : Store::Failed;
  }
  file_.unlock();
  file_.close();
  return stored;
}

// A partial record at the end (a store an older program or a crash cut
// short) is no record: the new one takes its place, so every record stays
// in step. A write that fails leaves the file as it was, that tail too.
platform::Outcome PhoneDirectory::writeAtLastBoundary(const PhoneDirRecord& record) {
  const std::int64_t length = file_.size();
  const auto tail = static_cast<std::size_t>(length % PhoneDirRecord::kSize);
  const std::int64_t at = length - static_cast<std::int64_t>(tail);
  const std::vector<std::uint8_t> oldTail = file_.readAt(at, tail);
  platform::Outcome written = file_.writeAt(at, record.bytes().data(), PhoneDirRecord::kSize);
  if (written) {
    partialTail_ = tail;
  } else {
    // Puts back the partial record the failed write overwrote; the write's
    // own failure is the one told.
    (void)file_.writeAt(at, oldTail.data(), oldTail.size());
  }
  return written;
}

}  // namespace bbsfiles
