// The syllable lexicon "VNL2": a validated in-place view of the blob plus its skeleton-group index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sln {

inline constexpr int kLexiconMaxSyllables = 100000;

class SyllableLexicon {
 public:
  enum Section { kSkeletons = 0, kTexts, kMarks, kSkeletonOffsets, kTextOffsets, kScores, kSectionCount };

  // Validates and indexes the blob; on false the view is empty.
  bool load(const uint8_t* blob, size_t size);

  bool empty() const { return blob_ == nullptr; }
  int32_t count() const { return count_; }
  uint32_t lexiconId() const { return id_; }
  const uint8_t* blob() const { return blob_; }
  size_t size() const { return size_; }

  // UTF-8 text of the syllable inside the blob; empty (null data) for a bad id or an empty view.
  std::string_view syllableText(int32_t id) const;
  // The toneless ASCII skeleton; empty for a bad id.
  std::string_view skeleton(int32_t id) const;
  // Mark byte (variant * 8 + tone) of a skeleton letter; 0 for a bad id or letter index.
  uint8_t syllableMarkByte(int32_t id, int32_t letter) const;
  // Frequency score byte; 0 for a bad id.
  uint8_t score(int32_t id) const;

  // Group index of the syllables with exactly this skeleton, or -1.
  int32_t findBaseForm(const char* skeleton, size_t length) const;
  // First id of each skeleton group in order, then the count as an end marker.
  const std::vector<uint32_t>& groupStarts() const { return groups_; }
  int32_t groupCount() const { return groups_.empty() ? 0 : int32_t(groups_.size() - 1); }

 private:
  void clear();
  uint32_t offsetAt(Section table, int32_t i) const;

  const uint8_t* blob_ = nullptr;
  size_t size_ = 0;
  int32_t count_ = 0;
  uint32_t id_ = 0;
  uint64_t sections_[kSectionCount] = {};
  std::vector<uint32_t> groups_;
};

}  // namespace sln
