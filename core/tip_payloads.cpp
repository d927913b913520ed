// Building and parsing the text service's WM_COPYDATA payloads.
#include "core/tip_payloads.h"

namespace sln {
namespace {

// Turns suggestion and text tool messages into flat byte buffers and back: 32-bit header fields,
// low byte first, then UTF-16 units with no stored length or terminator. The text length follows
// from the buffer size, so both parsers pass checkSize before they read a byte. Suggestion
// requests and replies share one layout through common helpers, while a tool's status travels
// separately, packed with its request id into one integer.
void putU32(std::vector<uint8_t>& out, uint32_t value) {
  // 0x12345678 goes out as 78 56 34 12, whatever the machine's own byte order.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putText(std::vector<uint8_t>& out, const char16_t* text, size_t units) {
  for (size_t i = 0; i < units; ++i) {
    out.push_back(static_cast<uint8_t>(text[i] & 0xFF));
    out.push_back(static_cast<uint8_t>(text[i] >> 8));
  }
}

uint32_t getU32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would reach
  // the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::u16string getText(const uint8_t* p, size_t units) {
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    // Bytes A1 1E give 0x1EA1. Reading by bytes also spares the buffer any alignment requirement.
    text[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  }
  return text;
}

// The header test must pass before a parser subtracts the header from size, or the unsigned result
// would wrap. A size equal to the header is accepted and means empty text.
PayloadStatus checkSize(const void* bytes, size_t size, size_t header, size_t maximum) {
  if (bytes == nullptr) return PayloadStatus::Missing;
  if (size < header) return PayloadStatus::TooShort;
  if (size > maximum) return PayloadStatus::TooLong;
  if (size % 2 != 0) return PayloadStatus::OddSize;
  return PayloadStatus::Ok;
}

std::vector<uint8_t> buildSuggestion(uint32_t jobId, uint32_t kind, uint32_t value, const std::u16string& text) {
  // Longer text is cut to the limit here, whereas buildTextToolPayload refuses it.
  size_t units = text.size() < kSuggestionMaxUnits ? text.size() : kSuggestionMaxUnits;
  std::vector<uint8_t> out;
  out.reserve(kSuggestionHeaderBytes + 2 * units);
  putU32(out, jobId);
  putU32(out, kind);
  putU32(out, value);
  putText(out, text.data(), units);
  return out;
}

// Record is either suggestion struct. Its fields are written only after the size and kind checks,
// so a rejected payload leaves out unchanged.
template <typename Record>
PayloadStatus parseSuggestion(const void* bytes, size_t size, Record& out) {
  PayloadStatus status = checkSize(bytes, size, kSuggestionHeaderBytes, kSuggestionMaxBytes);
  if (status != PayloadStatus::Ok) return status;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t kind = getU32(p + 4);
  if (kind < static_cast<uint32_t>(SuggestionKind::TypoFix) || kind > static_cast<uint32_t>(SuggestionKind::LearningBatch)) {
    return PayloadStatus::BadKind;
  }
  out.jobId = getU32(p);
  out.kind = kind;
  out.value = getU32(p + 8);
  out.text = getText(p + kSuggestionHeaderBytes, (size - kSuggestionHeaderBytes) / 2);
  return PayloadStatus::Ok;
}

}  // namespace

PayloadStatus buildTextToolPayload(const TextToolPayload& payload, std::vector<uint8_t>& out) {
  out.clear();
  // On refusal out is already cleared, so no bytes of an earlier payload remain.
  if (payload.text.size() > kTextToolMaxUnits) return PayloadStatus::TooLong;
  out.reserve(kTextToolHeaderBytes + 2 * payload.text.size());
  putU32(out, payload.requestId);
  putU32(out, payload.tool);
  putText(out, payload.text.data(), payload.text.size());
  return PayloadStatus::Ok;
}

PayloadStatus parseTextToolPayload(const void* bytes, size_t size, TextToolPayload& out) {
  PayloadStatus status = checkSize(bytes, size, kTextToolHeaderBytes, kTextToolMaxBytes);
  if (status != PayloadStatus::Ok) return status;
  const auto* p = static_cast<const uint8_t*>(bytes);
  out.requestId = getU32(p);
  out.tool = getU32(p + 4);
  out.text = getText(p + kTextToolHeaderBytes, (size - kTextToolHeaderBytes) / 2);
  return PayloadStatus::Ok;
}

std::vector<uint8_t> buildSuggestionRequest(const SuggestionRequest& request) {
  return buildSuggestion(request.jobId, request.kind, request.value, request.text);
}

std::vector<uint8_t> buildSuggestionReply(const SuggestionReply& reply) {
  return buildSuggestion(reply.jobId, reply.kind, reply.value, reply.text);
}

PayloadStatus parseSuggestionPayload(const void* bytes, size_t size, SuggestionRequest& out) {
  return parseSuggestion(bytes, size, out);
}

PayloadStatus parseSuggestionReply(const void* bytes, size_t size, SuggestionReply& out) {
  return parseSuggestion(bytes, size, out);
}

// The status takes the low four bits and the id the bits above: id 5 with status 3 packs to 83.
// Widening before the shift keeps the id's top four bits.
uint64_t packTextToolStatus(uint32_t requestId, TextToolStatus status) {
  return static_cast<uint64_t>(requestId) << 4 | (static_cast<uint64_t>(status) & 15u);
}

uint32_t requestIdOfTextToolStatus(uint64_t packed) { return static_cast<uint32_t>(packed >> 4); }

// Returns the bare number, 3 for 83, leaving its conversion to TextToolStatus to the caller.
uint8_t codeOfTextToolStatus(uint64_t packed) { return static_cast<uint8_t>(packed & 15u); }

}  // namespace sln
