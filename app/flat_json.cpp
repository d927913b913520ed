// Reader and writer of flat JSON objects (string members only).
#include "app/flat_json.h"

#include "core/utf.h"

namespace sln::app {
namespace {

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The bounds test comes first, so callers may probe at or past the end of the text and just get
// false.
bool at(std::string_view text, size_t pos, char c) { return pos < text.size() && text[pos] == c; }

}  // namespace

void skipJsonSpace(std::string_view text, size_t& pos) {
  while (pos < text.size()) {
    const char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos;
  }
}

std::optional<uint16_t> parseHex4(std::string_view text, size_t pos) {
  // Testing pos first keeps the unsigned subtraction from wrapping when pos lies past the end.
  if (pos > text.size() || text.size() - pos < 4) return std::nullopt;
  uint16_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = text[pos + i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = static_cast<uint16_t>((value << 4) | digit);
  }
  return value;
}

// pos moves only on Ok. On Invalid it still stands where the string was expected, while out may
// hold the part decoded so far.
JsonStatus parseJsonString(std::string_view text, size_t& pos, std::string& out) {
  out.clear();
  if (!at(text, pos, '"')) return JsonStatus::Invalid;
  size_t i = pos + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return JsonStatus::Ok;
    }
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    // A backslash as the last byte has nothing to escape; without this test the next read would
    // run past the end.
    if (++i == text.size()) return JsonStatus::Invalid;
    const char e = text[i++];
    switch (e) {
      case '"': out.push_back('"'); break;
      case '/': out.push_back('/'); break;
      case '\\': out.push_back('\\'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        const auto unit = parseHex4(text, i);
        if (!unit) return JsonStatus::Invalid;
        i += 4;
        char32_t cp = *unit;
        if (isHighSurrogate(*unit) && at(text, i, '\\') && at(text, i + 1, 'u')) {
          const auto low = parseHex4(text, i + 2);
          if (low && isLowSurrogate(*low)) {
            cp = 0x10000 + ((static_cast<char32_t>(*unit) - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        // A lone surrogate keeps its own three-byte form, as utf16ToUtf8 writes it.
        appendUtf8(out, cp);
        break;
      }
      default: return JsonStatus::Invalid;
    }
  }
  return JsonStatus::Invalid;  // no closing quote
}

JsonStatus parseJsonObject(std::string_view text, JsonObject& out) {
  out.clear();
  size_t pos = text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  skipJsonSpace(text, pos);
  if (!at(text, pos, '{')) return JsonStatus::Invalid;
  ++pos;
  skipJsonSpace(text, pos);
  if (at(text, pos, '}')) {
    ++pos;
  } else {
    std::string key;
    std::string value;
    while (true) {
      skipJsonSpace(text, pos);
      if (parseJsonString(text, pos, key) != JsonStatus::Ok) return JsonStatus::Invalid;
      skipJsonSpace(text, pos);
      if (!at(text, pos, ':')) return JsonStatus::Invalid;
      ++pos;
      skipJsonSpace(text, pos);
      if (parseJsonString(text, pos, value) != JsonStatus::Ok) return JsonStatus::Invalid;
      out.insert_or_assign(key, value);
      skipJsonSpace(text, pos);
      // After a comma the loop demands another key, so a trailing comma as in {"a":"b",} is
      // Invalid.
      if (at(text, pos, ',')) {
        ++pos;
        continue;
      }
      if (!at(text, pos, '}')) return JsonStatus::Invalid;
      ++pos;
      break;
    }
  }
  skipJsonSpace(text, pos);
  // Anything but white space after the closing brace makes the text Invalid, although out is
  // already filled by then.
  return pos == text.size() ? JsonStatus::Ok : JsonStatus::Invalid;
}

std::string jsonQuote(std::string_view bytes) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() + 2);
  out.push_back('"');
  for (const char c : bytes) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        // char may be signed; without the cast, UTF-8 bytes from 0x80 up would compare below 0x20
        // and be escaped.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHexDigits[(c >> 4) & 0x0F]);
          out.push_back(kHexDigits[c & 0x0F]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string writeJsonObject(const JsonObject& object) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : object) {
    if (!first) out.push_back(',');
    first = false;
    out += jsonQuote(key);
    out.push_back(':');
    out += jsonQuote(value);
  }
  out.push_back('}');
  return out;
}

}  // namespace sln::app
