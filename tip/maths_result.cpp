// Finding, tokenising, evaluating and formatting the expression before "=".
#include "tip/maths_result.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tip/hint_text.h"
#include "tip/number_chip.h"

namespace sln::tip {
namespace {

// Answers the arithmetic typed before a closing "=". mathsResult takes the run of expression
// characters before the sign and offers tryCandidate first the whole run, then the text after each
// space in it. A candidate is split into tokens, its decimal separator is settled, its numbers are
// read and the Evaluator computes the value. The separator has to be settled over all numbers
// before one is read, because 1.234 alone can mean two things. A candidate can also end the search
// without an answer, which keeps a shorter part from answering a different question.
constexpr std::u32string_view kExpressionChars = U"0123456789.,+-\u2212*xX\u00D7/\u00F7:^()% ";
constexpr size_t kMaxCandidate = 64;
constexpr size_t kMaxDigits = 30;
// Signs, parentheses and exponents each add a level in Evaluator::factor, so this bounds the
// recursion. A number inside 31 parentheses still parses; inside 32 it does not.
constexpr int kMaxNesting = 32;

enum class TokenKind { Number, Operator, LeftParen, RightParen, Percent };

// tokenise leaves value at 0 for numbers. tryCandidate has to fill it, through readNumber or with
// a placeholder, before an Evaluator reads the tokens.
struct Token {
  explicit Token(TokenKind k, char32_t o = 0, std::u32string t = {}) : kind(k), op(o), text(std::move(t)) {}
  TokenKind kind;
  char32_t op;
  std::u32string text;
  double value = 0;
};

// What one candidate gives: a result, the end of the search, or a turn for the next one.
enum class Outcome { Result, Stop, Next };

bool isExpressionChar(char32_t c) { return kExpressionChars.find(c) != std::u32string_view::npos; }

// Folds the different minus, times and division signs into '-', '*' and '/', so the parser knows
// one form of each. Numbers are taken with all their dots and commas, unjudged, for
// inferSeparators to weigh.
bool tokenise(std::u32string_view s, std::vector<Token>& tokens) {
  for (size_t i = 0; i < s.size();) {
    char32_t c = s[i];
    if (c == U' ') {
      ++i;
    } else if (isAsciiDigit(c)) {
      size_t end = i;
      while (end < s.size() && (isAsciiDigit(s[end]) || s[end] == U'.' || s[end] == U',')) ++end;
      tokens.emplace_back(TokenKind::Number, 0, std::u32string(s.substr(i, end - i)));
      i = end;
    } else if (c == U'+' || c == U'-' || c == U'*' || c == U'/' || c == U'^') {
      tokens.emplace_back(TokenKind::Operator, c);
      ++i;
    } else if (c == 0x2212) {
      tokens.emplace_back(TokenKind::Operator, U'-');
      ++i;
    } else if (c == 0xD7) {
      tokens.emplace_back(TokenKind::Operator, U'*');
      ++i;
    } else if (c == U':' || c == 0xF7) {
      tokens.emplace_back(TokenKind::Operator, U'/');
      ++i;
    } else if (c == U'x' || c == U'X') {
      // The letter x counts as a times sign only after an operand and before a digit or an opening
      // parenthesis. "3 x 4" passes, while "2x" rejects the whole candidate.
      bool afterOperand = !tokens.empty() && (tokens.back().kind == TokenKind::Number ||
                                              tokens.back().kind == TokenKind::RightParen ||
                                              tokens.back().kind == TokenKind::Percent);
      size_t next = i + 1;
      while (next < s.size() && s[next] == U' ') ++next;
      if (!afterOperand || next == s.size() || !(isAsciiDigit(s[next]) || s[next] == U'(')) return false;
      tokens.emplace_back(TokenKind::Operator, U'*');
      ++i;
    } else if (c == U'%') {
      tokens.emplace_back(TokenKind::Percent);
      ++i;
    } else if (c == U'(') {
      tokens.emplace_back(TokenKind::LeftParen);
      ++i;
    } else if (c == U')') {
      tokens.emplace_back(TokenKind::RightParen);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

bool isExpression(const std::vector<Token>& tokens) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Percent) return true;
    // An operator in first place is only a sign, so "-5" is a plain number and gets no answer,
    // while "5%" does.
    if (tokens[i].kind == TokenKind::Operator && i > 0) return true;
  }
  return false;
}

// The decimal separator of a candidate, from what each number's separators say.
struct Separators {
  // failed means that one number is malformed by itself; inconsistent means that the numbers
  // contradict each other. tryCandidate treats the two differently.
  bool inconsistent = false;
  bool failed = false;
  char32_t decimal = 0;  // 0: none
};

Separators inferSeparators(const std::vector<Token>& tokens) {
  Separators out;
  char32_t decimalSeen = 0, groupSeen = 0, ambiguousSeen = 0;
  bool decimalKinds = false, groupKinds = false, ambiguousKinds = false;
  auto note = [](char32_t& seen, bool& twoKinds, char32_t c) {
    if (seen && seen != c) twoKinds = true;
    seen = c;
  };
  for (const Token& token : tokens) {
    if (token.kind != TokenKind::Number) continue;
    const std::u32string& n = token.text;
    if (!isAsciiDigit(n.back())) {
      out.failed = true;
      return out;
    }
    size_t dots = 0, commas = 0;
    for (char32_t c : n) {
      dots += c == U'.';
      commas += c == U',';
    }
    if (dots && commas) {
      char32_t last = n[n.find_last_of(U".,")];
      // With both kinds present the last one is the decimal separator and may occur only once:
      // "1.234,56" is fine, "1,234.5,6" is not.
      if ((last == U'.' ? dots : commas) != 1) {
        out.failed = true;
        return out;
      }
      note(decimalSeen, decimalKinds, last);
      note(groupSeen, groupKinds, last == U'.' ? U',' : U'.');
    } else if (dots >= 2 || commas >= 2) {
      note(groupSeen, groupKinds, dots ? U'.' : U',');
    } else if (dots == 1 || commas == 1) {
      char32_t sep = dots ? U'.' : U',';
      size_t at = n.find(sep);
      // One separator with one to three digits before it and exactly three after could be either
      // kind. A leading zero settles it, so 0.125 is a decimal, and so is 1234.567, whose first
      // group would be too long.
      bool ambiguous = at >= 1 && at <= 3 && n.size() - at - 1 == 3 && n[0] != U'0';
      if (ambiguous) {
        note(ambiguousSeen, ambiguousKinds, sep);
      } else {
        note(decimalSeen, decimalKinds, sep);
      }
    }
  }
  // The last test catches one character used in both roles, as in "1.234.567 + 2.5".
  if (decimalKinds || groupKinds || ambiguousKinds || (decimalSeen && decimalSeen == groupSeen)) {
    out.inconsistent = true;
    return out;
  }
  auto other = [](char32_t c) { return c == U'.' ? U',' : U'.'; };
  if (decimalSeen) {
    out.decimal = decimalSeen;
  } else if (groupSeen) {
    out.decimal = other(groupSeen);
  } else if (ambiguousSeen) {
    // With no better evidence an ambiguous separator is taken as a group mark, so "1.234 + 1"
    // gives 1235.
    out.decimal = other(ambiguousSeen);
  }
  return out;
}

bool allDigits(std::u32string_view s) {
  for (char32_t c : s) {
    if (!isAsciiDigit(c)) return false;
  }
  return true;
}

// Reads one number with the candidate's separators; notes a typed group separator.
bool readNumber(Token& token, char32_t decimal, bool& grouped) {
  std::u32string_view n = token.text;
  std::u32string_view integerPart = n;
  std::u32string_view fraction;
  if (decimal) {
    size_t at = n.find(decimal);
    if (at != std::u32string_view::npos) {
      integerPart = n.substr(0, at);
      fraction = n.substr(at + 1);
      if (fraction.find(decimal) != std::u32string_view::npos) return false;
    }
  }
  std::u32string integer;
  char32_t group = decimal == U'.' ? U',' : U'.';
  if (integerPart.find(group) != std::u32string_view::npos) {
    // The flag is shared by all numbers of the candidate, so a single grouped number is enough to
    // have the result grouped.
    grouped = true;
    size_t start = 0;
    bool first = true;
    while (true) {
      size_t end = integerPart.find(group, start);
      std::u32string_view part = integerPart.substr(start, end == std::u32string_view::npos ? end : end - start);
      // The first group has one to three digits and each later one exactly three, so "1.23.456" is
      // refused.
      if (!allDigits(part) || (first ? part.empty() || part.size() > 3 : part.size() != 3)) return false;
      integer += part;
      first = false;
      if (end == std::u32string_view::npos) break;
      start = end + 1;
    }
  } else {
    integer.append(integerPart.begin(), integerPart.end());
  }
  // A group mark after the decimal separator also ends here, since the fraction must be digits
  // only. An empty fraction is allowed.
  if (integer.empty() || !allDigits(integer) || !allDigits(fraction)) return false;
  if (integer.size() > kMaxDigits || fraction.size() > kMaxDigits) return false;
  std::string digits;
  for (char32_t c : integer) digits.push_back(static_cast<char>(c));
  digits.push_back('.');
  for (char32_t c : fraction) digits.push_back(static_cast<char>(c));
  token.value = std::strtod(digits.c_str(), nullptr);
  return true;
}

// percent marks a bare percentage such as 10%, which sum applies to the running total.
// Multiplying, dividing, raising to a power or closing a parenthesis turns it back into a plain
// number.
struct Value {
  double v = 0;
  bool percent = false;
};

// Recursive descent that evaluates as it parses. A division by zero is noted and parsing
// goes on, so that a complete expression that cannot be evaluated is told apart from text
// that is no expression.
class Evaluator {
 public:
  explicit Evaluator(const std::vector<Token>& tokens) : tokens_(tokens) {}

  bool parseAll(Value& out) {
    if (!sum(out, 0)) return false;
    // Leftover tokens mean that the text was not one expression: "12 3+4" stops after 12 and
    // fails, and mathsResult goes on to "3+4".
    return pos_ == tokens_.size();
  }
  bool divisionByZero() const { return divisionByZero_; }

 private:
  bool atOperator(char32_t op) const {
    return pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::Operator && tokens_[pos_].op == op;
  }
  bool at(TokenKind kind) const { return pos_ < tokens_.size() && tokens_[pos_].kind == kind; }

  bool sum(Value& out, int depth) {
    if (!product(out, depth)) return false;
    bool lone = true;
    while (atOperator(U'+') || atOperator(U'-')) {
      bool plus = tokens_[pos_++].op == U'+';
      Value term;
      if (!product(term, depth)) return false;
      // A percentage is taken of everything summed so far: 200 + 10% is 220, and 100 + 50 + 10% is
      // 165.
      double amount = term.percent ? out.v * term.v : term.v;
      out.v = plus ? out.v + amount : out.v - amount;
      lone = false;
    }
    if (!lone) out.percent = false;
    return true;
  }

  bool product(Value& out, int depth) {
    if (!factor(out, depth)) return false;
    while (atOperator(U'*') || atOperator(U'/')) {
      bool times = tokens_[pos_++].op == U'*';
      Value rhs;
      if (!factor(rhs, depth)) return false;
      if (times) {
        out.v *= rhs.v;
      } else if (rhs.v == 0) {
        divisionByZero_ = true;
        // Zero keeps the rest of the parse going on a finite number. The value is never shown,
        // because tryCandidate checks divisionByZero first.
        out.v = 0;
      } else {
        out.v /= rhs.v;
      }
      // Without this, 50 + 200 * 10% would take the product 20 as a percentage of 50 instead of
      // adding 20.
      out.percent = false;
    }
    return true;
  }

  bool factor(Value& out, int depth) {
    if (depth >= kMaxNesting) return false;
    if (atOperator(U'+') || atOperator(U'-')) {
      bool minus = tokens_[pos_++].op == U'-';
      // The sign applies to the whole factor after it, including a power, so -2^2 is -4. The
      // percent mark survives, so 200 + -10% is 180.
      if (!factor(out, depth + 1)) return false;
      if (minus) out.v = -out.v;
      return true;
    }
    if (at(TokenKind::Number)) {
      out = {tokens_[pos_++].value, false};
    } else if (at(TokenKind::LeftParen)) {
      ++pos_;
      if (!sum(out, depth + 1) || !at(TokenKind::RightParen)) return false;
      ++pos_;
      out.percent = false;
    } else {
      return false;
    }
    // A percent sign and a power exclude each other after the same operand: "50%^2" leaves the "^"
    // unread and parseAll fails.
    if (at(TokenKind::Percent)) {
      ++pos_;
      out = {out.v / 100, true};
    } else if (atOperator(U'^')) {
      ++pos_;
      Value exponent;
      // Reading the exponent as a full factor makes powers group from the right, so 2^3^2 is 2^9 =
      // 512, and allows a signed exponent such as 2^-1.
      if (!factor(exponent, depth + 1)) return false;
      out = {std::pow(out.v, exponent.v), false};
    }
    return true;
  }

  // Held by reference, so the token vector must outlive the evaluator. pos_ is never rewound, so
  // each evaluator serves for one parseAll.
  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  bool divisionByZero_ = false;
};

// The result text, or none when the value cannot be shown (too large, not finite, or a
// non-zero value that would read as 0).
std::optional<std::u32string> formatResult(double v, char32_t decimal, bool grouped) {
  double magnitude = std::fabs(v);
  // Powers can overflow or have no real value, as in (-8)^0.5, and are turned away here. Below
  // 1e15 a double still holds every whole number exactly.
  if (!std::isfinite(v) || magnitude >= 1e15) return std::nullopt;
  int precision = 6;
  if (magnitude >= 1) {
    int n = 1;
    for (double x = std::floor(magnitude); x >= 10; x = std::floor(x / 10)) ++n;
    // Six decimals up to six integer digits, then fewer so that the total stays at 12 digits:
    // seven integer digits leave five decimals, and twelve or more leave none.
    precision = n < 7 ? 6 : (12 - n < 0 ? 0 : 12 - n);
  }
  std::string text = formatFixed(magnitude, precision);
  size_t point = text.find('.');
  if (point != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // 0.0000001 prints as 0.000000 and is trimmed to "0", which would be a wrong answer for a
  // non-zero value.
  if (text == "0" && v != 0) return std::nullopt;
  point = text.find('.');
  std::u32string integer(text.begin(), point == std::string::npos ? text.end() : text.begin() + point);
  std::u32string out;
  if (v < 0 && text != "0") out.push_back(U'-');
  // A comma is the default when the expression shows no separator, so "1/4=" gives 0,25.
  char32_t outDecimal = decimal == U'.' ? U'.' : U',';
  out += grouped ? groupDigits(integer, outDecimal == U'.' ? U',' : U'.') : integer;
  if (point != std::string::npos) {
    out.push_back(outDecimal);
    for (size_t i = point + 1; i < text.size(); ++i) out.push_back(static_cast<char32_t>(text[i]));
  }
  return out;
}

Outcome tryCandidate(std::u32string_view candidate, std::u32string& result) {
  candidate = trimSpacesTabs(candidate);
  if (candidate.empty() || candidate.size() > kMaxCandidate) return Outcome::Next;
  char32_t first = candidate[0];
  if (first != U'(' && first != U'-' && first != 0x2212 && !isAsciiDigit(first)) return Outcome::Next;
  std::vector<Token> tokens;
  if (!tokenise(candidate, tokens) || !isExpression(tokens)) return Outcome::Next;

  Separators separators = inferSeparators(tokens);
  if (separators.failed) return Outcome::Next;
  if (separators.inconsistent) {
    // Mixed conventions: when the shape is a sound expression, no shorter part may answer.
    for (Token& token : tokens) {
      // The real values are unknown while the separators disagree, so each number becomes 1: only
      // the shape is tested, and dividing by a plain number cannot count as a division by zero.
      if (token.kind == TokenKind::Number) token.value = 1;
    }
    Evaluator structure(tokens);
    Value ignored;
    return structure.parseAll(ignored) && !structure.divisionByZero() ? Outcome::Stop : Outcome::Next;
  }
  bool grouped = false;
  for (Token& token : tokens) {
    if (token.kind == TokenKind::Number && !readNumber(token, separators.decimal, grouped)) return Outcome::Next;
  }
  Evaluator evaluator(tokens);
  Value value;
  if (!evaluator.parseAll(value)) return Outcome::Next;
  // A complete expression that cannot be evaluated or shown ends the search: the text
  // after one of its spaces would answer a different question.
  if (evaluator.divisionByZero()) return Outcome::Stop;
  std::optional<std::u32string> text = formatResult(value.v, separators.decimal, grouped);
  // The expression was complete, so shorter candidates must not be tried even though there is
  // nothing to show.
  if (!text) return Outcome::Stop;
  result = std::move(*text);
  return Outcome::Result;
}

}  // namespace

std::string formatFixed(double x, int precision) {
  char buffer[512];
  int n = std::snprintf(buffer, sizeof(buffer), "%.*f", precision, x);
  if (n < 0) return std::string();
  // snprintf returns the length it wanted to write, which can exceed the buffer, so the copy is
  // limited to what was stored.
  std::string out(buffer, static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1);
  for (char& c : out) {
    // The decimal point printed follows the C locale and can be a comma, while formatResult
    // searches for '.'. Letters would be replaced too, so x has to be finite, which formatResult
    // checks beforehand.
    if (!(c >= '0' && c <= '9') && c != '-') c = '.';
  }
  return out;
}

// Returns the first answer found, from the longest candidate to the shortest. The candidates are
// views into text, so nothing is copied until a result is built.
std::optional<std::u32string> mathsResult(std::u32string_view text) {
  if (text.empty() || text.back() != U'=') return std::nullopt;
  text.remove_suffix(1);
  size_t start = text.size();
  while (start > 0 && isExpressionChar(text[start - 1])) --start;
  std::u32string_view run = text.substr(start);
  if (run.empty()) return std::nullopt;

  std::vector<std::u32string_view> candidates;
  // A letter directly before the run means that it starts inside a word. In "max 2+3=" the run is
  // "x 2+3", which is skipped, and the part after the space gives 5.
  if (start == 0 || !isLetterCodePoint(text[start - 1])) candidates.push_back(run);
  for (size_t i = 0; i < run.size(); ++i) {
    if (run[i] == U' ') candidates.push_back(run.substr(i + 1));
  }
  std::u32string result;
  for (std::u32string_view candidate : candidates) {
    switch (tryCandidate(candidate, result)) {
      case Outcome::Result: return result;
      // In "10 / 0 - 4 + 6=" going on would reach "0 - 4 + 6" and answer 2.
      case Outcome::Stop: return std::nullopt;
      case Outcome::Next: break;
    }
  }
  return std::nullopt;
}

// For "2+3=" the hint shows "=5" but inserts only "5". Without a result the hint is returned as
// constructed.
CaretHint mathsHint(std::u32string_view text) {
  CaretHint hint;
  std::optional<std::u32string> result = mathsResult(text);
  if (!result) return hint;
  hint.type = CaretHintType::Maths;
  hint.text = u32ToWide(U"=" + *result);
  hint.replacement = u32ToWide(*result);
  hint.valid = true;
  return hint;
}

}  // namespace sln::tip
