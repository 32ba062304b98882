// The phone directory: the duplicate rule, the scan of the stored numbers,
// the record of a verified caller and its append under the file's lock.
#include "bbsfiles/phone_directory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "util/text.h"

namespace bbsfiles {
namespace {

// Records read in one go: about 1 MiB.
constexpr std::size_t kScanBlockRecords = 17476;

// The number field of a whole record.
std::string_view numberField(const std::uint8_t* record) {
  return {reinterpret_cast<const char*>(record), PhoneDirRecord::kNumberWidth};
}

// The field's last digit, or -1 without one: a record that holds the
// chosen line ends in the chosen number's last digit, so this cheap look
// turns most records away before the field is read as a number.
int lastDigit(std::string_view field) {
  const std::size_t at = field.find_last_of("0123456789");
  return at == std::string_view::npos ? -1 : static_cast<unsigned char>(field[at]);
}

}  // namespace

std::string stripPhonePunctuation(std::string text) {
  for (char ch : {'-', '(', ')'}) util::removeChar(text, ch);
  return text;
}

namespace {

constexpr std::size_t kNumberWidth = PhoneDirRecord::kNumberWidth;
constexpr std::uint64_t kEachByte = 0x0101010101010101;

// Eight bytes of a number field as one word, the first in the lowest bits.
std::uint64_t wordAt(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The top bit of every byte of word that is 0, and nothing else.
std::uint64_t zeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F * kEachByte;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// Bit i set where byte i of the word's eight is "-", "(" or ")".
unsigned punctuationPlaces(std::uint64_t word) {
  const std::uint64_t marks =
      zeroBytes(word ^ ('-' * kEachByte)) | zeroBytes((word | kEachByte) ^ (')' * kEachByte));
  // The multiplication gathers the byte marks into the top byte, in order.
  return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080) >> 56);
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
  return punctuationPlaces(wordAt(field)) | punctuationPlaces(wordAt(field + 4)) << 4;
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

bool isDuplicateNumber(std::string_view chosen, std::string_view stored, const NumberPlan& plan) {
  return sameLine(chosen, storedLine(stored, plan), plan);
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

bool PhoneDirectory::open(const std::string& path) {
  path_ = path;
  problem_.clear();
  scannedTo_ = 0;
  partialTail_ = 0;
  return file_.open(path, platform::File::Mode::ReadWriteCreate);
}

bool PhoneDirectory::scan(std::string_view chosen, const NumberPlan& plan) {
  return findDuplicate(0, chosen, plan);
}

bool PhoneDirectory::findDuplicate(std::int64_t from, std::string_view chosen,
                                   const NumberPlan& plan) {
  // A small directory gets a small buffer: the blocks are for the large.
  const std::int64_t left = std::max<std::int64_t>(file_.size() - from, 0);
  const std::size_t blockSize =
      std::min<std::size_t>(kScanBlockRecords,
                            static_cast<std::size_t>(left) / PhoneDirRecord::kSize + 1) *
      PhoneDirRecord::kSize;
  std::vector<std::uint8_t> block(blockSize);
  const int last = chosen.empty() ? -2 : static_cast<unsigned char>(chosen.back());
  for (std::int64_t offset = from;;) {
    const std::size_t got = file_.readInto(offset, block.data(), blockSize);
    offset += static_cast<std::int64_t>(got);
    scannedTo_ = offset;
    // A partial record at the end is no record: a store cut short left it
    // (and the next store replaces it), or another node is writing it now
    // (and the check under the lock reads it whole).
    for (std::size_t at = 0; at + PhoneDirRecord::kSize <= got; at += PhoneDirRecord::kSize) {
      const std::string_view field = numberField(block.data() + at);
      if (lastDigit(field) == last && isDuplicateNumber(chosen, field, plan)) return true;
    }
    if (got < blockSize) return false;
  }
}

PhoneDirectory::Store PhoneDirectory::store(const PhoneDirRecord& record, std::string_view chosen,
                                            const NumberPlan& plan) {
  // dirscrub puts a converted copy in the directory's place under the
  // lock of the file it replaces: the records scanned are in the copy at
  // the same places, and new ones go there.
  if (!file_.isOpen() || !file_.lockCurrent(path_, platform::File::Mode::ReadWriteCreate)) {
    file_.close();
    return Store::Failed;
  }
  // The check and the length are taken under the lock, so two nodes never
  // pick the same record number nor store the same number twice. The
  // record the scan ended in may have been written whole since.
  const std::int64_t recordSize = PhoneDirRecord::kSize;
  Store result = Store::Duplicate;
  if (!findDuplicate(scannedTo_ - scannedTo_ % recordSize, chosen, plan)) {
    result = writeAtLastBoundary(record) ? Store::Stored : Store::Failed;
  }
  file_.unlock();
  file_.close();
  return result;
}

// A partial record at the end (a store an older program or a crash cut
// short) is no record: the new one takes its place, so every record stays
// in step. A write that fails leaves the file as it was, that tail too.
bool PhoneDirectory::writeAtLastBoundary(const PhoneDirRecord& record) {
  const std::int64_t length = file_.size();
  const auto tail = static_cast<std::size_t>(length % PhoneDirRecord::kSize);
  const std::int64_t at = length - static_cast<std::int64_t>(tail);
  const std::vector<std::uint8_t> oldTail = file_.readAt(at, tail);
  if (file_.writeAt(at, record.bytes().data(), PhoneDirRecord::kSize)) {
    partialTail_ = tail;
    return true;
  }
  const std::string problem = file_.problem();
  file_.writeAt(at, oldTail.data(), oldTail.size());
  problem_ = problem;
  return false;
}

}  // namespace bbsfiles
