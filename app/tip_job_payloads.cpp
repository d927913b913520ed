// Little-endian fields followed by UTF-16LE text without terminator.
#include "app/tip_job_payloads.h"

namespace sln::app {
namespace {

// Turns WM_COPYDATA byte blocks into request structs and builds the answering blocks, with byte
// helpers shared by both directions. The parsers check pointer, size and parity before reading a
// byte and write to `out` only after all checks pass, so a refused block leaves it untouched.
// Numbers are put together byte by byte, so neither alignment nor the machine's byte order
// matters.
uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void appendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::u16string readText(const uint8_t* p, size_t units) {
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  return text;
}

void appendText(std::vector<uint8_t>& out, std::u16string_view text) {
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

}  // namespace

bool parseTextToolPayload(const void* bytes, size_t size, TextToolPayload& out) {
  // The minimum of 8 bytes covers both fields and admits an empty text; an odd size would end in
  // half a UTF-16 unit. The maximum gives (40008 - 8) / 2 = 20000 units.
  if (!bytes || size < 8 || size % 2 != 0 || size > kMaxTextToolPayloadBytes) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  out.requestId = readU32(p);
  out.tool = readU32(p + 4);
  out.text = readText(p + 8, (size - 8) / 2);
  return true;
}

std::vector<uint8_t> buildTextToolPayload(uint32_t requestId, uint32_t tool, std::u16string_view text) {
  std::vector<uint8_t> out;
  out.reserve(8 + 2 * text.size());
  appendU32(out, requestId);
  appendU32(out, tool);
  appendText(out, text);
  return out;
}

bool parseSuggestionPayload(const void* bytes, size_t size, SuggestionRequest& out) {
  if (!bytes || size < 12 || size % 2 != 0 || size > 12 + 2 * kMaxHintUnits) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t kind = readU32(p + 4);
  if (kind < 1 || kind > 4) return false;
  out.jobId = readU32(p);
  out.kind = kind;
  out.value = readU32(p + 8);
  out.text = readText(p + 12, (size - 12) / 2);
  return true;
}

std::vector<uint8_t> buildSuggestionReply(uint32_t jobId, uint32_t kind, std::u16string_view answer) {
  // The cut counts UTF-16 units and keeps the block within 12 + 2 * 400 = 812 bytes, the limit
  // parseSuggestionPayload applies too.
  if (answer.size() > kMaxHintUnits) answer = answer.substr(0, kMaxHintUnits);
  std::vector<uint8_t> out;
  out.reserve(12 + 2 * answer.size());
  appendU32(out, jobId);
  appendU32(out, kind);
  appendU32(out, 0);
  appendText(out, answer);
  return out;
}

}  // namespace sln::app
