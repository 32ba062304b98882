// Bytes of a stored number looked at many at once, so that a block of
// records or lines goes by a word at a time rather than a byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bbsfiles::words {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

// Eight bytes as one word, the first in the lowest bits.
inline std::uint64_t wordAt(const void* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The top bit of every byte of word that is 0, and nothing else.
inline std::uint64_t zeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F * kEachByte;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The top bits of the bytes of a word (as zeroBytes leaves them) as eight
// bits, bit i for byte i.
inline unsigned bytePlaces(std::uint64_t topBits) {
  // The multiplication gathers the byte marks into the top byte, in order.
  return static_cast<unsigned>(((topBits >> 7) * 0x0102040810204080) >> 56);
}

// Bit i set where byte i of the 16 from bytes is a digit "0" to "9".
inline unsigned digitPlaces16(const void* bytes) {
#if defined(__SSE2__)
  const __m128i all = _mm_loadu_si128(static_cast<const __m128i*>(bytes));
  // "0" to "9" become the ten lowest signed values.
  const __m128i fromZero = _mm_add_epi8(all, _mm_set1_epi8(static_cast<char>(0x80 - '0')));
  const __m128i digits = _mm_cmplt_epi8(fromZero, _mm_set1_epi8(static_cast<char>(0x80 + 10)));
  return static_cast<unsigned>(_mm_movemask_epi8(digits));
#else
  constexpr std::uint64_t kLow7 = 0x7F * kEachByte;
  const auto eight = [](std::uint64_t word) {
    const std::uint64_t fromZero = word ^ ('0' * kEachByte);  // a digit becomes 0 to 9
    return bytePlaces(~(((fromZero & kLow7) + 0x76 * kEachByte) | fromZero) & 0x80 * kEachByte);
  };
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  return eight(wordAt(first)) | eight(wordAt(first + 8)) << 8;
#endif
}

// Bit i set where byte i of the 16 from bytes is value.
inline unsigned placesOf16(const void* bytes, std::uint8_t value) {
#if defined(__SSE2__)
  const __m128i all = _mm_loadu_si128(static_cast<const __m128i*>(bytes));
  const __m128i equal = _mm_cmpeq_epi8(all, _mm_set1_epi8(static_cast<char>(value)));
  return static_cast<unsigned>(_mm_movemask_epi8(equal));
#else
  const auto eight = [value](std::uint64_t word) {
    return bytePlaces(zeroBytes(word ^ (value * kEachByte)));
  };
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  return eight(wordAt(first)) | eight(wordAt(first + 8)) << 8;
#endif
}

}  // namespace bbsfiles::words
