// Writer and validating reader of "learned-words.bin".
#include "language/learned_words_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/crc32.h"

namespace sln {
namespace {

// Turns a learned-words model into a checksummed little-endian byte image and back. Writing and
// parsing walk the same sequence: header, words, word counts, pair lists, triple lists, reserved
// strings, optional casing votes, CRC-32. A change of order or width on one side therefore needs
// the same change on the other. Words come first because later sections refer to them by id. The
// word index and the totals are not stored; the parser rebuilds them.
constexpr char kMagic[4] = {'S', 'L', 'L', '2'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kFlagCasingVotes = 1;

class Writer {
 public:
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void string16(std::string_view s) {
    const size_t n = std::min<size_t>(s.size(), 0xFFFF);
    u16(static_cast<uint16_t>(n));
    bytes(s.data(), n);
  }
  std::vector<uint8_t>& data() { return out_; }

 private:
  void put(uint64_t v, int n) {
    // Lowest byte first, whatever the machine's byte order: the u16 0x1234 is stored as 34 12.
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> out_;
};

// Reads little-endian fields from the first `end` bytes; any overrun fails.
class Reader {
 public:
  Reader(const uint8_t* p, size_t end) : p_(p), end_(end) {}
  bool u16(uint16_t& v) { return get(v, 2); }
  bool u32(uint32_t& v) { return get(v, 4); }
  bool u64(uint64_t& v) { return get(v, 8); }
  bool bytes(size_t n, std::string_view& out) {
    // pos_ never passes end_, so the subtraction cannot wrap, whereas pos_ + n could for a huge n.
    if (n > end_ - pos_) return false;
    out = std::string_view(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool string16(std::string_view& out) {
    uint16_t n;
    return u16(n) && bytes(n, out);
  }
  size_t left() const { return end_ - pos_; }
  size_t position() const { return pos_; }

 private:
  template <typename T>
  bool get(T& v, int n) {
    if (static_cast<size_t>(n) > end_ - pos_) return false;
    uint64_t x = 0;
    for (int i = 0; i < n; ++i) x |= uint64_t{p_[pos_ + i]} << (8 * i);
    v = static_cast<T>(x);
    pos_ += static_cast<size_t>(n);
    return true;
  }
  const uint8_t* p_;
  size_t end_;
  size_t pos_ = 0;
};

void writeList(Writer& w, const SuccessorList& list) {
  w.u32(static_cast<uint32_t>(list.entries.size()));
  for (uint64_t e : list.entries) {
    w.u32(static_cast<uint32_t>(e >> 32));
    w.u32(static_cast<uint32_t>(e));
  }
}

// Accepts only what SuccessorList promises: ids ascending and distinct, counts above 0. An empty
// list fails too, since the writer leaves those out.
bool readSuccessorList(Reader& r, uint32_t wordCount, SuccessorList& list) {
  uint32_t n;
  // An entry takes 8 bytes, so with 20 bytes left at most 2 are accepted. This bounds the reserve
  // below before a damaged count can ask for a huge allocation.
  if (!r.u32(n) || n < 1 || n > r.left() / 8) return false;
  list.entries.reserve(n);
  uint32_t previous = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id, count;
    if (!r.u32(id) || !r.u32(count) || count == 0 || id >= wordCount) return false;
    // The first entry is exempt because `previous` starts at 0 and id 0 is valid.
    if (i > 0 && id <= previous) return false;
    previous = id;
    list.entries.push_back((uint64_t{id} << 32) | count);
  }
  return true;
}

// 70000 becomes 65535 and -3 becomes 0. Clamping keeps order, so votes that did not exceed the
// total still do not, as the parser requires.
uint16_t clamp16(int32_t v) { return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xFFFF)); }

}  // namespace

std::vector<uint8_t> serializeLearnedWords(const LearnedWordsModel& m) {
  struct Vote {
    uint32_t id;
    const CasingVote* vote;
  };
  std::vector<Vote> votes;
  for (const auto& [word, vote] : m.casingVotes) {
    const auto it = m.wordIndex.find(word);
    // Votes are stored by word id, so one whose word is not in the index has nothing to refer to
    // and is left out.
    if (it != m.wordIndex.end() && vote.total > 0) votes.push_back({it->second, &vote});
  }
  // The map has no fixed order, and the parser rejects ids that do not ascend.
  std::sort(votes.begin(), votes.end(), [](const Vote& a, const Vote& b) { return a.id < b.id; });

  Writer w;
  w.bytes(kMagic, 4);
  w.u16(kVersion);
  w.u16(votes.empty() ? 0 : kFlagCasingVotes);
  w.u64(m.stampMs);
  w.u32(static_cast<uint32_t>(m.words.size()));
  for (const std::string& word : m.words) w.string16(word);
  for (uint32_t c : m.unigramCounts) w.u32(c);

  // The count precedes the lists, so it must use the same emptiness test as the loop that writes
  // them.
  uint32_t nb = 0;
  for (const SuccessorList& l : m.bigramLists) nb += l.entries.empty() ? 0 : 1;
  w.u32(nb);
  for (size_t id = 0; id < m.bigramLists.size(); ++id) {
    if (m.bigramLists[id].entries.empty()) continue;
    w.u32(static_cast<uint32_t>(id));
    writeList(w, m.bigramLists[id]);
  }
  uint32_t nt = 0;
  for (const SuccessorList& l : m.trigramLists) nt += l.entries.empty() ? 0 : 1;
  w.u32(nt);
  for (size_t t = 0; t < m.trigramLists.size(); ++t) {
    if (m.trigramLists[t].entries.empty()) continue;
    w.u32(static_cast<uint32_t>(m.trigramKeys[t] >> 32));
    w.u32(static_cast<uint32_t>(m.trigramKeys[t]));
    writeList(w, m.trigramLists[t]);
  }
  w.u32(0);  // reserved strings
  if (!votes.empty()) {
    w.u32(static_cast<uint32_t>(votes.size()));
    for (const Vote& v : votes) {
      w.u32(v.id);
      w.string16(v.vote->form);
      w.u16(clamp16(v.vote->votes));
      w.u16(clamp16(v.vote->total));
    }
  }
  const uint32_t crc = crc32(w.data().data(), w.data().size());
  w.u32(crc);
  // data() returns a reference to the member, so without the move the whole buffer would be
  // copied.
  return std::move(w.data());
}

std::optional<LearnedWordsModel> parseLearnedWords(const uint8_t* bytes, size_t size,
                                                   SyllablePredicate isSyllable) {
  // The size test must come first: it keeps memcmp and `size - 4` in range. An empty model takes
  // exactly 36 bytes: 16 of header, four zero counts of 4 each, and the checksum.
  if (bytes == nullptr || size < kLearnedWordsMinFileSize || std::memcmp(bytes, kMagic, 4) != 0)
    return std::nullopt;
  const size_t body = size - 4;
  const uint32_t stored = uint32_t{bytes[body]} | uint32_t{bytes[body + 1]} << 8 |
                          uint32_t{bytes[body + 2]} << 16 | uint32_t{bytes[body + 3]} << 24;
  if (crc32(bytes, body) != stored) return std::nullopt;

  // Ending the reader at `body` keeps fields from running into the checksum.
  Reader r(bytes, body);
  std::string_view skip;
  uint16_t version, flags;
  LearnedWordsModel m;
  if (!r.bytes(4, skip) || !r.u16(version) || version != kVersion || !r.u16(flags) || !r.u64(m.stampMs))
    return std::nullopt;

  uint32_t w;
  // Each word has at least a 2-byte length, so a larger count cannot be true.
  if (!r.u32(w) || w > body / 2) return std::nullopt;
  m.words.reserve(w);
  for (uint32_t i = 0; i < w; ++i) {
    std::string_view word;
    // Ids are positions in the table, so a repeated word would have two ids; it fails the parse.
    if (!r.string16(word) || !m.wordIndex.emplace(std::string(word), i).second) return std::nullopt;
    m.words.emplace_back(word);
  }
  m.unigramCounts.resize(w);
  for (uint32_t& c : m.unigramCounts)
    if (!r.u32(c)) return std::nullopt;

  m.bigramLists.resize(w);
  // A repeated head fails, which also stops an oversized `nb` after at most w rounds.
  std::vector<bool> headSeen(w, false);
  uint32_t nb;
  if (!r.u32(nb)) return std::nullopt;
  for (uint32_t i = 0; i < nb; ++i) {
    uint32_t head;
    if (!r.u32(head) || head >= w || headSeen[head]) return std::nullopt;
    headSeen[head] = true;
    if (!readSuccessorList(r, w, m.bigramLists[head])) return std::nullopt;
  }

  uint32_t nt;
  if (!r.u32(nt) || nt > body / 12) return std::nullopt;
  for (uint32_t i = 0; i < nt; ++i) {
    uint32_t prev2, prev1;
    if (!r.u32(prev2) || !r.u32(prev1) || prev2 >= w || prev1 >= w) return std::nullopt;
    SuccessorList list;
    if (!readSuccessorList(r, w, list)) return std::nullopt;
    const uint64_t key = (uint64_t{prev2} << 32) | prev1;
    // The index value is the list's position, taken before the pushes below, which keep
    // trigramKeys and trigramLists parallel.
    if (!m.trigramIndex.emplace(key, static_cast<uint32_t>(m.trigramLists.size())).second)
      return std::nullopt;
    m.trigramKeys.push_back(key);
    m.trigramLists.push_back(std::move(list));
  }

  uint32_t reserved;
  if (!r.u32(reserved) || reserved > body / 2) return std::nullopt;
  for (uint32_t i = 0; i < reserved; ++i)
    if (!r.string16(skip)) return std::nullopt;

  if (flags & kFlagCasingVotes) {
    uint32_t nc;
    if (!r.u32(nc) || nc > body / 10) return std::nullopt;
    // Signed and wider than an id, so that -1 lets id 0 pass the first comparison.
    int64_t previous = -1;
    for (uint32_t i = 0; i < nc; ++i) {
      uint32_t id;
      std::string_view form;
      uint16_t votes, total;
      if (!r.u32(id) || id >= w || static_cast<int64_t>(id) <= previous) return std::nullopt;
      previous = id;
      if (!r.string16(form) || !r.u16(votes) || !r.u16(total)) return std::nullopt;
      if (total == 0 || form.empty() || votes > total) return std::nullopt;
      m.casingVotes[m.words[id]] = CasingVote{std::string(form), votes, total};
    }
  }
  // Leftover bytes mean that the counts and the content disagree, even though the checksum
  // matched.
  if (r.position() != body) return std::nullopt;

  // The model now equals the file, so it has nothing to save.
  m.dirty = 0;
  m.isSyllable = std::move(isSyllable);
  recountLearnedStatistics(m);
  return m;
}

}  // namespace sln
