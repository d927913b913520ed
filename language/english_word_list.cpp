// Loading and lookups of the English word list, read in place.
#include "language/english_word_list.h"

#include <algorithm>
#include <cstring>

#include "language/blob_bytes.h"

namespace sln {
namespace {

// Checks a blob of word records once, keeps the byte offset of each record, and answers lookups by
// binary search over those offsets. Words are read from the blob itself, so it must outlive the
// list and the views it hands out. load sets blob_ and offsets_ together after its last check, so
// a failed load leaves nothing to find. compareWord gives one order, bytes first and then the
// shorter word, to both the sorting and the searches.
int compareWord(std::string_view a, const char* b, size_t nb) {
  size_t n = a.size() < nb ? a.size() : nb;
  int c = n ? std::memcmp(a.data(), b, n) : 0;
  if (c != 0) return c;
  return a.size() < nb ? -1 : (a.size() > nb ? 1 : 0);
}

// A record is a length byte, a score byte and then the letters.
std::string_view wordAt(const uint8_t* blob, uint32_t offset) {
  return {reinterpret_cast<const char*>(blob + offset + 2), blob[offset]};
}

}  // namespace

bool EnglishWordList::load(const uint8_t* blob, size_t size) {
  blob_ = nullptr;
  offsets_.clear();
  offsets_.shrink_to_fit();
  if (blob == nullptr || size < 8 || uint64_t(size) >= (uint64_t(1) << 32) || std::memcmp(blob, "SLE1", 4) != 0)
    return false;
  uint32_t n = readU32(blob + 4);
  // The smallest record takes 3 bytes, so a 20-byte blob can hold at most 4; testing this first
  // bounds the reserve below.
  if ((size - 8) / 3 < n) return false;
  std::vector<uint32_t> offsets;
  offsets.reserve(n);
  size_t pos = 8;
  for (uint32_t i = 0; i < n; ++i) {
    // pos stays at or below size, so this subtraction cannot wrap.
    if (size - pos < 2) return false;
    size_t len = blob[pos];
    if (len == 0 || size - pos - 2 < len) return false;
    for (size_t j = 0; j < len; ++j) {
      uint8_t c = blob[pos + 2 + j];
      if (c < 'a' || c > 'z') return false;
    }
    offsets.push_back(uint32_t(pos));
    pos += 2 + len;
  }
  auto less = [blob](uint32_t a, uint32_t b) {
    std::string_view wb = wordAt(blob, b);
    return compareWord(wordAt(blob, a), wb.data(), wb.size()) < 0;
  };
  bool sorted = true;
  for (size_t i = 1; i < offsets.size() && sorted; ++i) sorted = !less(offsets[i], offsets[i - 1]);
  // Searches need ascending order; equal neighbours pass the check above.
  if (!sorted) std::sort(offsets.begin(), offsets.end(), less);
  blob_ = blob;
  offsets_ = std::move(offsets);
  return true;
}

EnglishRecord EnglishWordList::recordAt(uint32_t offset) const {
  return {wordAt(blob_, offset), blob_[offset + 1]};
}

EnglishRecord EnglishWordList::record(size_t index) const {
  if (index >= offsets_.size()) return {};
  return recordAt(offsets_[index]);
}

size_t EnglishWordList::englishLowerBound(const char* word, size_t length) const {
  size_t lo = 0, hi = offsets_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (compareWord(wordAt(blob_, offsets_[mid]), word, length) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool EnglishWordList::isEnglishWord(const char* word, size_t length) const {
  size_t i = englishLowerBound(word, length);
  return i < offsets_.size() && compareWord(wordAt(blob_, offsets_[i]), word, length) == 0;
}

std::optional<uint8_t> EnglishWordList::englishScore(const char* word, size_t length) const {
  size_t i = englishLowerBound(word, length);
  if (i < offsets_.size() && compareWord(wordAt(blob_, offsets_[i]), word, length) == 0)
    return blob_[offsets_[i] + 1];
  return std::nullopt;
}

}  // namespace sln
