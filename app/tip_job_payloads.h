// Build and parse of the WM_COPYDATA payloads the app exchanges with the text service (SLS1/SLS2,
// SLH1/SLH2). Stand-in until the shared protocol code lands in core/; keep the call sites small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/suggestion_service.h"

namespace sln::app {

inline constexpr uint32_t kTagSls1 = 0x534C5331;
inline constexpr uint32_t kTagSls2 = 0x534C5332;
inline constexpr uint32_t kTagSlh1 = 0x534C4831;
inline constexpr uint32_t kTagSlh2 = 0x534C4832;
inline constexpr size_t kMaxTextToolPayloadBytes = 40008;
inline constexpr size_t kMaxHintUnits = 400;

struct TextToolPayload {
  uint32_t requestId = 0;
  uint32_t tool = 0;
  std::u16string text;
};

// 8 to 40008 bytes, even, non-null.
bool parseTextToolPayload(const void* bytes, size_t size, TextToolPayload& out);
std::vector<uint8_t> buildTextToolPayload(uint32_t requestId, uint32_t tool, std::u16string_view text);

// 12 to 812 bytes, even, non-null, kind 1 to 4.
bool parseSuggestionPayload(const void* bytes, size_t size, SuggestionRequest& out);
// The SLH2 answer: job id and kind copied, value 0, at most 400 units of text.
std::vector<uint8_t> buildSuggestionReply(uint32_t jobId, uint32_t kind, std::u16string_view answer);

}  // namespace sln::app
