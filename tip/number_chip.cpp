// Parsing of typed money amounts with their units and currency words, and the chip.
#include "tip/number_chip.h"

#include <vector>

#include "tip/hint_text.h"

namespace sln::tip {
namespace {

// Turns a short typed amount into a written-out one in three stages: numberChip picks the last one
// or two words before the caret, parseNumberToken reads them into digit strings, and formatMoney
// groups those digits. Amounts stay text throughout, so a unit scales by moving digits from the
// fraction to the integer and nothing is rounded. A stage that can't go on returns an unset valid
// flag or an empty optional, and numberChip then hands back its hint unfilled. The views cut from
// the token point into the caller's text, which must outlive them.
constexpr size_t kMaxDigits = 30;

struct UnitWord {
  std::u32string_view word;
  int power;
};
// Matching is exact against lower-cased input, so entries must be lower case, and each spelling
// with or without accents needs its own row.
constexpr UnitWord kUnitWords[] = {
    {U"k", 3},     {U"nghìn", 3}, {U"ngàn", 3}, {U"nghin", 3}, {U"ngan", 3}, {U"tr", 6},
    {U"triệu", 6}, {U"trieu", 6}, {U"tỷ", 9},   {U"tỉ", 9},    {U"ty", 9},
};
constexpr std::u32string_view kCurrencyWords[] = {U"đ", U"₫", U"đồng", U"vnd", U"vnđ"};

// True for an empty view, which lets a missing fraction or tail pass; callers that need a digit
// check for emptiness themselves.
bool allDigits(std::u32string_view s) {
  for (char32_t c : s) {
    if (!isAsciiDigit(c)) return false;
  }
  return true;
}

// Narrows each code point to one char, so the input must already have passed allDigits.
std::string ascii(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) out.push_back(static_cast<char>(c));
  return out;
}

NumberValue normalised(bool negative, std::string integer, std::string fraction) {
  size_t lead = integer.find_first_not_of('0');
  // "007" becomes "7"; "000" and an empty string both become "0".
  integer = lead == std::string::npos ? "0" : integer.substr(lead);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  NumberValue out;
  // The sign is decided after trimming, so "-0,00" comes out as plain zero.
  out.negative = negative && (integer != "0" || !fraction.empty());
  out.integer = std::move(integer);
  out.fraction = std::move(fraction);
  return out;
}

std::vector<std::u32string_view> splitAtSpaces(std::u32string_view s) {
  std::vector<std::u32string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    size_t end = findCodePoint(s, U' ', i);
    if (end == kNotFound) end = s.size();
    // Runs of spaces give empty pieces, which are dropped here.
    if (end > i) words.push_back(s.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

// Joins thousands groups: the first 1 to 3 digits, every later one exactly 3.
bool joinGroups(std::u32string_view part, char32_t separator, std::u32string& out) {
  size_t start = 0;
  bool first = true;
  while (true) {
    size_t end = findCodePoint(part, separator, start);
    std::u32string_view group = part.substr(start, end == kNotFound ? std::u32string_view::npos : end - start);
    if (!allDigits(group)) return false;
    // "1.234.567" joins to "1234567"; "12.34.567" fails on its two-digit middle group, and an
    // empty first group fails too.
    if (first ? group.empty() || group.size() > 3 : group.size() != 3) return false;
    out += group;
    first = false;
    if (end == kNotFound) return true;
    start = end + 1;
  }
}

const UnitWord* findUnit(std::u32string_view word) {
  for (const UnitWord& unit : kUnitWords) {
    if (unit.word == word) return &unit;
  }
  return nullptr;
}

bool isCurrency(std::u32string_view word) {
  for (std::u32string_view currency : kCurrencyWords) {
    if (currency == word) return true;
  }
  return false;
}

}  // namespace

// Reads sign, number, word and trailing digits in that order. valid is set only at the end, so
// each early return reports failure.
ParsedNumber parseNumberToken(std::u32string_view token) {
  ParsedNumber out;
  std::vector<std::u32string_view> words = splitAtSpaces(token);
  if (words.empty() || words.size() > 2) return out;
  std::u32string_view first = words[0];
  bool negative = false;
  if (!first.empty() && (first[0] == U'-' || first[0] == 0x2212)) {
    negative = true;
    first.remove_prefix(1);
  }
  size_t numberEnd = 0;
  while (numberEnd < first.size() &&
         (isAsciiDigit(first[numberEnd]) || first[numberEnd] == U'.' || first[numberEnd] == U',')) {
    ++numberEnd;
  }
  std::u32string_view number = first.substr(0, numberEnd);
  // Requiring a digit at both ends rejects "15000." and ",5", and guarantees digits before a
  // decimal sign.
  if (number.empty() || !isAsciiDigit(number.front()) || !isAsciiDigit(number.back())) return out;

  size_t commas = 0, dots = 0;
  for (char32_t c : number) {
    commas += c == U',';
    dots += c == U'.';
  }
  char32_t decimal = 0;
  char32_t thousands = 0;
  if (commas == 0 && dots > 0) {
    size_t at = findCodePoint(number, U'.');
    // A single dot is ambiguous: "1.234" is read as 1234, while "1.5", "0.500" and "1234.567" are
    // decimals. A single comma gets no such test, so "1,234" has a fraction.
    bool grouped = dots == 1 && at >= 1 && at <= 3 && number.size() - at - 1 == 3 && number[0] != U'0';
    if (grouped || dots >= 2) {
      thousands = U'.';
    } else {
      decimal = U'.';
    }
  } else if (dots == 0 && commas > 0) {
    (commas == 1 ? decimal : thousands) = U',';
  } else if (dots > 0 && commas > 0) {
    // With both signs present the last one is the decimal: "1.234,5" is 1234 and a fraction of 5.
    // It may occur only once, so "1.2,3.4" is refused.
    decimal = number.find_last_of(U".,") == number.rfind(U'.') ? U'.' : U',';
    thousands = decimal == U'.' ? U',' : U'.';
    if ((decimal == U'.' ? dots : commas) != 1) return out;
  }

  std::u32string_view integerPart = number;
  std::u32string_view fractionPart;
  if (decimal) {
    size_t at = findCodePoint(number, decimal);
    integerPart = number.substr(0, at);
    fractionPart = number.substr(at + 1);
  }
  std::u32string integer;
  if (thousands) {
    if (!joinGroups(integerPart, thousands, integer)) return out;
  } else {
    if (!allDigits(integerPart)) return out;
    integer = integerPart;
  }
  // The limit holds for the integer and the fraction separately, and leading zeros still count
  // here.
  if (!allDigits(fractionPart) || integer.size() > kMaxDigits || fractionPart.size() > kMaxDigits) return out;

  std::u32string_view rest;
  if (words.size() == 1) {
    rest = first.substr(numberEnd);
  } else {
    // With two words the first must be purely a number, so "2k 5" fails.
    if (numberEnd != first.size()) return out;
    rest = words[1];
  }
  // The word runs up to the first digit and the remainder must be all digits: "tr2" splits into
  // "tr" and "2".
  size_t wordEnd = 0;
  while (wordEnd < rest.size() && !isAsciiDigit(rest[wordEnd])) ++wordEnd;
  std::u32string word = lowerU32(rest.substr(0, wordEnd));
  std::u32string_view tail = rest.substr(wordEnd);
  if (!allDigits(tail)) return out;
  if (words.size() == 2 && (word.empty() || !tail.empty())) return out;

  std::string integerDigits = ascii(integer);
  std::string fractionDigits = ascii(fractionPart);
  if (const UnitWord* unit = word.empty() ? nullptr : findUnit(word)) {
    if (!tail.empty()) {
      // Digits after the unit act as its fraction, so they can't be combined with a typed
      // separator: "1tr2" works, "1,5tr2" does not.
      if (tail.size() > 3 || decimal || thousands) return out;
      fractionDigits = ascii(tail);
    }
    auto power = static_cast<size_t>(unit->power);
    // Padding to the unit's power makes the shift exact: "1tr2" has fraction "2", padded to
    // "200000", giving "1200000". With "1,2345k" three digits move over, leaving 1234 and a
    // fraction of 5.
    if (fractionDigits.size() < power) fractionDigits.append(power - fractionDigits.size(), '0');
    integerDigits += fractionDigits.substr(0, power);
    fractionDigits.erase(0, power);
    out.value = normalised(negative, integerDigits, fractionDigits);
    // Scaling can push an accepted integer past the limit, so it is checked again. A fresh result
    // is returned because out already holds the value.
    if (out.value.integer.size() > kMaxDigits) return ParsedNumber{};
    out.hasUnit = true;
  } else if (!word.empty()) {
    if (!isCurrency(word) || !tail.empty()) return out;
    out.currency = word;
    out.value = normalised(negative, integerDigits, fractionDigits);
  } else {
    out.value = normalised(negative, integerDigits, fractionDigits);
  }
  out.thousandsTyped = thousands != 0;
  out.valid = true;
  return out;
}

std::u32string groupDigits(std::u32string_view digits, char32_t separator) {
  std::u32string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts from the right: in "1200000" separators land before indexes 1 and 4. Index 0 is
    // excluded so that "150000" gets no leading separator.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(separator);
    out.push_back(digits[i]);
  }
  return out;
}

std::optional<std::u32string> formatMoney(const NumberValue& value, std::u32string_view currency) {
  if (!value.fraction.empty()) return std::nullopt;
  std::u32string out;
  if (value.negative) out.push_back(U'-');
  std::u32string digits(value.integer.begin(), value.integer.end());
  out += groupDigits(digits, U'.');
  // Only "đ" is attached to the digits; other currency text follows a space.
  if (currency != U"đ") out.push_back(U' ');
  out += currency;
  return out;
}

CaretHint numberChip(std::u32string_view text) {
  CaretHint hint;
  if (text.empty() || text.back() != U' ') return hint;
  std::u32string_view rest = text.substr(0, text.size() - 1);
  if (rest.empty() || rest.back() == U'=' || isSpaceCodePoint(rest.back())) return hint;

  size_t tokenStart = rest.size();
  while (tokenStart > 0 && !isSpaceCodePoint(rest[tokenStart - 1])) --tokenStart;
  std::u32string_view typed = rest.substr(tokenStart);
  ParsedNumber parsed = parseNumberToken(typed);
  // The last word may be just the unit, as in "2,5 triệu", so the word before it is tried too. For
  // "5 15000đ" the pair fails to parse and the single token stands.
  if (tokenStart > 0 && rest[tokenStart - 1] == U' ') {
    size_t wordStart = tokenStart - 1;
    while (wordStart > 0 && !isSpaceCodePoint(rest[wordStart - 1])) --wordStart;
    // Two spaces in a row leave no word between them, so no pair is tried.
    if (wordStart < tokenStart - 1) {
      std::u32string_view both = rest.substr(wordStart);
      ParsedNumber pair = parseNumberToken(both);
      if (pair.valid && (pair.hasUnit || !pair.currency.empty())) {
        parsed = pair;
        // The hint must cover both words, or the number would stay in front of the replacement.
        typed = both;
      }
    }
  }
  if (!parsed.valid) return hint;

  std::optional<std::u32string> display;
  // A unit leads to a "₫" amount: "150k" shows "150.000 ₫". Without one, only đ or ₫ amounts that
  // grouping would change qualify, so "500đ" and "15.000đ" get no chip.
  if (parsed.hasUnit) {
    display = formatMoney(parsed.value, U"₫");
  } else if ((parsed.currency == U"đ" || parsed.currency == U"₫") && !parsed.thousandsTyped &&
             parsed.value.integer.size() > 3 && parsed.value.fraction.empty()) {
    display = formatMoney(parsed.value, parsed.currency);
  }
  if (!display || display->empty()) return hint;
  const std::u32string& d = *display;
  bool startsWithDigit = isAsciiDigit(d[0]) || (d[0] == U'-' && d.size() > 1 && isAsciiDigit(d[1]));
  if (!startsWithDigit) return hint;

  hint.type = CaretHintType::NumberChip;
  hint.text = u32ToWide(d);
  // The space just typed is part of both the expected text and the replacement, but not of the
  // text shown.
  hint.expected = u32ToWide(std::u32string(typed) + U' ');
  hint.replacement = u32ToWide(d + U' ');
  hint.valid = true;
  return hint;
}

}  // namespace sln::tip
