// The WM_COPYDATA payloads between the text service and the desktop app (SLS1, SLS2, SLH1,
// SLH2) and the text-tool status word, built and parsed here for both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sln {

// COPYDATASTRUCT::dwData: four ASCII letters, the first in the most significant byte.
inline constexpr uint32_t kTagSls1 = 0x534C5331;  // selection for a text tool, text service -> app
inline constexpr uint32_t kTagSls2 = 0x534C5332;  // transformed text, app -> text service
inline constexpr uint32_t kTagSlh1 = 0x534C4831;  // hint job or learning batch, text service -> app
inline constexpr uint32_t kTagSlh2 = 0x534C4832;  // answer to a hint job, app -> text service

// Layout of every payload: little-endian u32 fields, then UTF-16LE units without terminator.
inline constexpr size_t kTextToolHeaderBytes = 8;
inline constexpr size_t kTextToolMaxUnits = 20000;
inline constexpr size_t kTextToolMaxBytes = kTextToolHeaderBytes + 2 * kTextToolMaxUnits;  // 40008
inline constexpr size_t kSuggestionHeaderBytes = 12;
inline constexpr size_t kSuggestionMaxUnits = 400;
inline constexpr size_t kSuggestionMaxBytes = kSuggestionHeaderBytes + 2 * kSuggestionMaxUnits;  // 812

// SLS1 and SLS2.
struct TextToolPayload {
  uint32_t requestId = 0;  // of the TextToolRequestMessage; 0 is never a job
  uint32_t tool = 0;       // TextTool 0..5
  std::u16string text;
};

enum class SuggestionKind : uint32_t {
  TypoFix = 1,
  AddTones = 2,
  WordCompletion = 3,
  LearningBatch = 4,
};

// SLH1. value: the engine option bits (kinds 1, 2), the first byte of the engine's English
// state for the word (kind 3), 0 (kind 4).
struct SuggestionRequest {
  uint32_t jobId = 0;
  uint32_t kind = 0;
  uint32_t value = 0;
  std::u16string text;
};

// SLH2: job id and kind copied from the request, value 0; an empty text is no answer.
struct SuggestionReply {
  uint32_t jobId = 0;
  uint32_t kind = 0;
  uint32_t value = 0;
  std::u16string text;
};

enum class PayloadStatus : uint8_t {
  Ok,
  Missing,   // null pointer
  TooShort,  // below the header
  TooLong,   // above the size bound (or, when building, a text tool text above 20000 units)
  OddSize,   // not a whole number of UTF-16 units
  BadKind,   // SLH kind outside 1..4
};

// A text above 20000 units is refused (TooLong, out left empty): a selection must travel
// whole or not at all.
[[nodiscard]] PayloadStatus buildTextToolPayload(const TextToolPayload& payload, std::vector<uint8_t>& out);
// 8 to 40008 bytes, even size, non-null; out is left untouched on any failure.
[[nodiscard]] PayloadStatus parseTextToolPayload(const void* bytes, size_t size, TextToolPayload& out);

// The text is cut to its first 400 units (never inside the header), so the result holds
// 12 to 812 bytes.
std::vector<uint8_t> buildSuggestionRequest(const SuggestionRequest& request);
std::vector<uint8_t> buildSuggestionReply(const SuggestionReply& reply);
// One rule for both SLH tags: 12 to 812 bytes, even size, non-null, kind 1..4; the text is
// taken as it is (NUL units included). out is left untouched on any failure.
[[nodiscard]] PayloadStatus parseSuggestionPayload(const void* bytes, size_t size, SuggestionRequest& out);
[[nodiscard]] PayloadStatus parseSuggestionReply(const void* bytes, size_t size, SuggestionReply& out);

// Outcome of a text tool, in the low 4 bits of AppCommand 9's lParam.
enum class TextToolStatus : uint8_t {
  ClipboardFallback = 1,  // the selection cannot be read here; the app uses the clipboard
  Refused = 2,            // password field or secure desktop
  Replaced = 3,
  NotDone = 4,  // nothing selected, too long, read-only, or the selection changed
};

// (request id << 4) | (status & 15); request ids use 28 bits.
uint64_t packTextToolStatus(uint32_t requestId, TextToolStatus status);
uint32_t requestIdOfTextToolStatus(uint64_t packed);
uint8_t codeOfTextToolStatus(uint64_t packed);

}  // namespace sln
