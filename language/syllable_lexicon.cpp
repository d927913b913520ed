// Loading and lookups of the syllable lexicon, read in place.
#include "language/syllable_lexicon.h"

#include <cstring>

#include "language/blob_bytes.h"

namespace sln {
namespace {

// Checks a lexicon blob once and then serves reads straight from the caller's bytes, which must
// outlive the view. load() accepts the header, the section bounds and the offset tables before it
// sets any member, so the accessors need to check only the id and letter index they are given. An
// id selects the same syllable in the text, skeleton and score tables, and the marks share the
// skeleton offsets. Syllables with equal skeletons must lie next to each other in ascending byte
// order, since the group index and its binary search depend on it.
constexpr size_t kHeaderSize = 64;

int compareBytes(const char* a, size_t na, const char* b, size_t nb) {
  size_t n = na < nb ? na : nb;
  // An empty side may have a null pointer, so memcmp is not called for zero bytes.
  int c = n ? std::memcmp(a, b, n) : 0;
  if (c != 0) return c;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

}  // namespace

void SyllableLexicon::clear() {
  blob_ = nullptr;
  size_ = 0;
  count_ = 0;
  id_ = 0;
  for (auto& s : sections_) s = 0;
  groups_.clear();
  groups_.shrink_to_fit();
}

// The offset tables hold count + 1 entries, so i may equal the count; the entry after an id marks
// its end.
uint32_t SyllableLexicon::offsetAt(Section table, int32_t i) const {
  return readU32(blob_ + sections_[table] + 4 * size_t(i));
}

bool SyllableLexicon::load(const uint8_t* blob, size_t size) {
  // Clearing first means a rejected blob leaves an empty view, not the previous lexicon.
  clear();
  if (blob == nullptr || size < kHeaderSize || std::memcmp(blob, "VNL2", 4) != 0) return false;
  uint32_t version = readU32(blob + 4);
  uint32_t n = readU32(blob + 8);
  uint32_t sectionCount = readU32(blob + 12);
  if (n < 1 || n > uint32_t(kLexiconMaxSyllables) || version != 1 || sectionCount != kSectionCount) return false;
  uint64_t off[kSectionCount], len[kSectionCount];
  for (int s = 0; s < kSectionCount; ++s) {
    // The offset and length pairs start at byte 16, and six of them at 8 bytes each end exactly at
    // the 64-byte header size.
    off[s] = readU32(blob + 16 + 8 * s);
    len[s] = readU32(blob + 20 + 8 * s);
    // Comparing with size - off[s] cannot wrap, because the offset was checked first. With size
    // 100, offset 90 and length 20, 20 > 10 rejects the blob.
    if (off[s] > size || len[s] > size - off[s]) return false;
  }
  // Three syllables need four offsets, so 16 bytes. Marks and skeletons must be equally long
  // because each skeleton letter has one mark byte at the same position.
  uint64_t tableBytes = 4 * uint64_t(n) + 4;
  if (len[kMarks] != len[kSkeletons] || len[kSkeletonOffsets] != tableBytes || len[kTextOffsets] != tableBytes ||
      len[kScores] != n)
    return false;
  const uint8_t* t3 = blob + off[kSkeletonOffsets];
  const uint8_t* t4 = blob + off[kTextOffsets];
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t a = readU32(t3 + 4 * i), b = readU32(t3 + 4 * i + 4);
    uint32_t c = readU32(t4 + 4 * i), d = readU32(t4 + 4 * i + 4);
    if (a > b || b > len[kSkeletons] || c > d || d > len[kTexts]) return false;
  }
  // The first entries need not be 0; a start past the end would still be caught above.
  count_ = int32_t(n);
  for (int s = 0; s < kSectionCount; ++s) sections_[s] = off[s];
  id_ = fnv1a32(blob, size);
  // The group pass below reads through skeleton(), which returns empty until the blob, count and
  // sections are set.
  blob_ = blob;
  size_ = size;

  // The first pass counts the groups so that the reserve is exact. Skeletons "an", "an", "ba" give
  // the starts 0 and 2, then the end marker 3.
  size_t groups = 0;
  for (int32_t i = 0; i < count_; ++i)
    if (i == 0 || skeleton(i) != skeleton(i - 1)) ++groups;
  groups_.reserve(groups + 1);
  for (int32_t i = 0; i < count_; ++i)
    if (i == 0 || skeleton(i) != skeleton(i - 1)) groups_.push_back(uint32_t(i));
  groups_.push_back(uint32_t(count_));
  return true;
}

std::string_view SyllableLexicon::syllableText(int32_t id) const {
  if (blob_ == nullptr || id < 0 || id >= count_) return {};
  uint32_t a = offsetAt(kTextOffsets, id), b = offsetAt(kTextOffsets, id + 1);
  return {reinterpret_cast<const char*>(blob_ + sections_[kTexts] + a), size_t(b - a)};
}

std::string_view SyllableLexicon::skeleton(int32_t id) const {
  if (blob_ == nullptr || id < 0 || id >= count_) return {};
  uint32_t a = offsetAt(kSkeletonOffsets, id), b = offsetAt(kSkeletonOffsets, id + 1);
  return {reinterpret_cast<const char*>(blob_ + sections_[kSkeletons] + a), size_t(b - a)};
}

uint8_t SyllableLexicon::syllableMarkByte(int32_t id, int32_t letter) const {
  if (blob_ == nullptr || id < 0 || id >= count_ || letter < 0) return 0;
  uint32_t a = offsetAt(kSkeletonOffsets, id), b = offsetAt(kSkeletonOffsets, id + 1);
  if (uint32_t(letter) >= b - a) return 0;
  return blob_[sections_[kMarks] + a + uint32_t(letter)];
}

uint8_t SyllableLexicon::score(int32_t id) const {
  if (blob_ == nullptr || id < 0 || id >= count_) return 0;
  return blob_[sections_[kScores] + size_t(id)];
}

// Finds the first group whose skeleton is not below the wanted one, then tests for equality, so a
// mere prefix does not count as a match.
int32_t SyllableLexicon::findBaseForm(const char* skel, size_t length) const {
  int32_t g = groupCount();
  if (g == 0) return -1;
  int32_t lo = 0, hi = g;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    std::string_view s = skeleton(int32_t(groups_[size_t(mid)]));
    if (compareBytes(s.data(), s.size(), skel, length) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == g) return -1;
  std::string_view s = skeleton(int32_t(groups_[size_t(lo)]));
  return compareBytes(s.data(), s.size(), skel, length) == 0 ? lo : -1;
}

}  // namespace sln
