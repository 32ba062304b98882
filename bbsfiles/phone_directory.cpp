// The phone directory: the duplicate rule, the scan of the stored numbers,
// the record of a verified caller and its append under the file's lock.
#include "bbsfiles/phone_directory.h"

#include <algorithm>
#include <vector>

#include "util/text.h"

namespace bbsfiles {
namespace {

// Records read in one go: about 1 MiB.
constexpr std::size_t kScanBlockRecords = 17476;

std::string_view lastSeven(std::string_view text) {
  return text.size() <= 7 ? text : text.substr(text.size() - 7);
}

bool isPunctuation(char ch) {
  return ch == '-' || ch == '(' || ch == ')';
}

// What a stored number is compared by: its field without blanks and
// without punctuation, since only the digits are dialled (a record an
// earlier version stored with a blank inside still holds its number).
bool isFiller(char ch) {
  return ch == ' ' || isPunctuation(ch);
}

// The stored number of a record, without blanks and punctuation. Built in
// out, so the scan allocates nothing per record.
std::string_view storedNumber(const std::uint8_t* record,
                              std::array<char, PhoneDirRecord::kNumberWidth>& out) {
  const char* field = reinterpret_cast<const char*>(record);
  std::size_t length = 0;
  for (std::size_t i = 0; i < PhoneDirRecord::kNumberWidth; ++i) {
    if (!isFiller(field[i])) out[length++] = field[i];
  }
  return {out.data(), length};
}

// The last character of the stored number as storedNumber builds it, or
// -1 when it is empty: every duplicate ends in the chosen number's last
// character, so this cheap look turns most records away.
int lastCharacter(const std::uint8_t* record) {
  std::size_t end = PhoneDirRecord::kNumberWidth;
  while (end > 0 && isFiller(static_cast<char>(record[end - 1]))) --end;
  return end > 0 ? record[end - 1] : -1;
}

}  // namespace

std::string stripPhonePunctuation(std::string text) {
  for (char ch : {'-', '(', ')'}) util::removeChar(text, ch);
  return text;
}

bool stripNumberField(std::uint8_t* field) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < PhoneDirRecord::kNumberWidth; ++i) {
    if (!isPunctuation(static_cast<char>(field[i]))) field[kept++] = field[i];
  }
  std::fill(field + kept, field + PhoneDirRecord::kNumberWidth, ' ');
  return kept < PhoneDirRecord::kNumberWidth;
}

bool isDuplicateNumber(std::string_view chosen, std::string_view stored) {
  return chosen == stored || lastSeven(stored) == chosen || lastSeven(chosen) == stored;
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

bool PhoneDirectory::scan(std::string_view chosen) {
  return findDuplicate(0, chosen);
}

bool PhoneDirectory::findDuplicate(std::int64_t from, std::string_view chosen) {
  // A small directory gets a small buffer: the blocks are for the large.
  const std::int64_t left = std::max<std::int64_t>(file_.size() - from, 0);
  const std::size_t blockSize =
      std::min<std::size_t>(kScanBlockRecords,
                            static_cast<std::size_t>(left) / PhoneDirRecord::kSize + 1) *
      PhoneDirRecord::kSize;
  std::vector<std::uint8_t> block(blockSize);
  std::array<char, PhoneDirRecord::kNumberWidth> number{};
  const int last = chosen.empty() ? -2 : static_cast<unsigned char>(chosen.back());
  for (std::int64_t offset = from;;) {
    const std::size_t got = file_.readInto(offset, block.data(), blockSize);
    offset += static_cast<std::int64_t>(got);
    scannedTo_ = offset;
    // A partial record at the end is no record: a store cut short left it
    // (and the next store replaces it), or another node is writing it now
    // (and the check under the lock reads it whole).
    for (std::size_t at = 0; at + PhoneDirRecord::kSize <= got; at += PhoneDirRecord::kSize) {
      if (lastCharacter(block.data() + at) != last) continue;
      std::string_view stored = storedNumber(block.data() + at, number);
      // An all-blank number field holds no number and matches none.
      if (!stored.empty() && isDuplicateNumber(chosen, stored)) return true;
    }
    if (got < blockSize) return false;
  }
}

PhoneDirectory::Store PhoneDirectory::store(const PhoneDirRecord& record, std::string_view chosen) {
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
  if (!findDuplicate(scannedTo_ - scannedTo_ % recordSize, chosen)) {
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
