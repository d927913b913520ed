// Reading and writing the typed "key=type:value" lines of settings.ini.
#include "app/ini_store.h"

namespace sln::app {
namespace {

// Holds a table of typed values and converts it to and from lines of text. The getters go through
// find, which demands the exact type, and the setters through set, which drops bad keys; parse
// stores through those same setters, so file text and callers obey one key rule. serialize and
// parse mirror each other: sz escapes are undone by unescapeSz, hex pairs by decodeHex and
// decimals by parseDecimalU64, so a change to one side needs the matching change on the other.
constexpr std::string_view kHeader =
    "; Selvarine portable settings (UTF-8). Delete this file to start over.\r\n"
    "[Selvarine]\r\n";

bool startsLikeComment(std::string_view line) {
  return !line.empty() && (line[0] == '#' || line[0] == ';' || line[0] == '[');
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the four escapes serialize writes. Any other character after a backslash rejects the
// whole value, and parse then leaves that line out.
std::optional<std::string> unescapeSz(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i == text.size()) return std::nullopt;  // trailing backslash
    switch (text[i]) {
      case '\\': out.push_back('\\'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> decodeHex(std::string_view text) {
  // With an odd length the read at i + 1 below would run past the end. Empty text is accepted and
  // gives an empty value.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>((high << 4) | low));
  }
  return out;
}

void appendDecimal(std::string& out, uint64_t value) {
  // Twenty digits hold the largest value, 18446744073709551615. They are produced lowest first and
  // copied out backwards; the do-while makes 0 come out as "0".
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

bool isValidIniKey(std::string_view key) {
  // Such keys would not survive a round trip: parse ends a line at LF and a key at the first "=",
  // and skips lines that start like a comment.
  if (key.empty() || startsLikeComment(key)) return false;
  return key.find_first_of(std::string_view("\n\r=", 3)) == std::string_view::npos;
}

std::optional<uint64_t> parseDecimalU64(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, because the product itself could wrap. With value
    // 1844674407370955161, digit 5 has the limit 1844674407370955161 and passes, while digit 6 has
    // the limit 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

const IniValue* IniStore::find(std::string_view key, IniType type) const {
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.type != type) return nullptr;
  return &it->second;
}

std::optional<uint32_t> IniStore::getDword(std::string_view key) const {
  const IniValue* v = find(key, IniType::Dword);
  if (v == nullptr) return std::nullopt;
  // The cast loses no bits: Dword entries are written only by setDword, from a uint32_t.
  return static_cast<uint32_t>(v->number);
}

std::optional<uint64_t> IniStore::getQword(std::string_view key) const {
  const IniValue* v = find(key, IniType::Qword);
  if (v == nullptr) return std::nullopt;
  return v->number;
}

std::optional<std::string> IniStore::getString(std::string_view key) const {
  const IniValue* v = find(key, IniType::Sz);
  if (v == nullptr) return std::nullopt;
  return v->bytes;
}

std::optional<std::string> IniStore::getBinary(std::string_view key) const {
  const IniValue* v = find(key, IniType::Hex);
  if (v == nullptr) return std::nullopt;
  return v->bytes;
}

void IniStore::set(std::string_view key, IniType type, uint64_t number, std::string_view bytes) {
  if (!isValidIniKey(key)) return;
  IniValue& v = entries_[std::string(key)];
  v.type = type;
  // The setters pass 0 or empty bytes for the part their type does not use, so a key that changes
  // type keeps nothing of its old value.
  v.number = number;
  v.bytes.assign(bytes.data(), bytes.size());
}

void IniStore::setDword(std::string_view key, uint32_t value) { set(key, IniType::Dword, value, {}); }
void IniStore::setQword(std::string_view key, uint64_t value) { set(key, IniType::Qword, value, {}); }
void IniStore::setString(std::string_view key, std::string_view utf8) { set(key, IniType::Sz, 0, utf8); }
void IniStore::setBinary(std::string_view key, std::string_view bytes) { set(key, IniType::Hex, 0, bytes); }

std::string IniStore::serialize() const {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  // The header's lines begin with ";" and "[", which parse skips, so they never turn into entries.
  std::string out(kHeader);
  for (const auto& [key, value] : entries_) {
    out += key;
    out.push_back('=');
    switch (value.type) {
      case IniType::Dword:
        out += "dword:";
        appendDecimal(out, value.number);
        break;
      case IniType::Qword:
        out += "qword:";
        appendDecimal(out, value.number);
        break;
      case IniType::Sz:
        out += "sz:";
        // A raw LF would split the value over two lines when read, and a raw CR at its end would
        // be stripped with the line ending.
        for (const char c : value.bytes) {
          switch (c) {
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default: out.push_back(c);
          }
        }
        break;
      case IniType::Hex:
        out += "hex:";
        for (const char c : value.bytes) {
          // With a signed char, a byte such as 0xFF would give a negative index after the shift.
          const auto b = static_cast<unsigned char>(c);
          out.push_back(kHexDigits[b >> 4]);
          out.push_back(kHexDigits[b & 0x0F]);
        }
        break;
    }
    out += "\r\n";
  }
  return out;
}

void IniStore::parse(std::string_view text) {
  entries_.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (true) {
    const size_t lf = text.find('\n');
    // Without an LF, lf is npos and substr takes the rest, so a last line with no line ending is
    // still read before the loop breaks.
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (!line.empty() && !startsLikeComment(line)) {
      const size_t eq = line.find('=');
      // The colon is sought after the "=", so a key may hold ":" and a value may hold both:
      // a:b=sz:x=1:2 gives key a:b, type sz and value x=1:2.
      const size_t colon = eq == std::string_view::npos ? eq : line.find(':', eq + 1);
      if (colon != std::string_view::npos && isValidIniKey(line.substr(0, eq))) {
        const std::string_view key = line.substr(0, eq);
        const std::string_view type = line.substr(eq + 1, colon - eq - 1);
        const std::string_view value = line.substr(colon + 1);
        // An unknown type or a value that fails to decode changes nothing, so an earlier good line
        // for the same key stands; a later good line replaces it.
        if (type == "sz") {
          if (auto s = unescapeSz(value)) setString(key, *s);
        } else if (type == "hex") {
          if (auto b = decodeHex(value)) setBinary(key, *b);
        } else if (type == "dword") {
          const auto n = parseDecimalU64(value);
          // A dword above 4294967295 is dropped rather than cut to 32 bits.
          if (n && *n <= UINT32_MAX) setDword(key, static_cast<uint32_t>(*n));
        } else if (type == "qword") {
          if (auto n = parseDecimalU64(value)) setQword(key, *n);
        }
      }
    }

    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
}

}  // namespace sln::app
