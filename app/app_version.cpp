// Version texts of the app: comparison, display form, window title and the replace-older decision.
#include "app/app_version.h"

namespace sln::app {
namespace {

// The digits of one field with leading zeros dropped; the position moves past the dot.
std::string_view nextField(std::string_view text, size_t& pos, std::string& digits) {
  // The caller's buffer holds the result, so the returned view lasts only until the next call with
  // the same buffer. "007" gives "7", and "0" gives an empty string, the same as a missing field.
  digits.clear();
  while (pos < text.size() && text[pos] != '.') {
    char c = text[pos++];
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
  }
  if (pos < text.size()) ++pos;  // the dot
  return digits;
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
  size_t pa = 0, pb = 0;
  std::string da, db;
  while (pa < a.size() || pb < b.size()) {
    std::string_view fa = pa < a.size() ? nextField(a, pa, da) : std::string_view();
    std::string_view fb = pb < b.size() ? nextField(b, pb, db) : std::string_view();
    // With leading zeros gone, the longer digit string is the larger number: "10" beats "9" by
    // length, and equal lengths can be compared as text.
    if (fa.size() != fb.size()) return fa.size() < fb.size() ? -1 : 1;
    int c = fa.compare(fb);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

std::string displayVersion(std::string_view version) {
  std::string text(version);
  size_t dots = 0;
  for (char c : text) dots += c == '.';
  while (dots > 2 && text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
    text.resize(text.size() - 2);
    --dots;
  }
  return text;
}

std::u16string mainWindowTitle(std::string_view displayVersion) {
  std::u16string title = u"Selvarine ";
  for (char c : displayVersion) title.push_back(static_cast<unsigned char>(c));
  return title;
}

bool runningInstanceIsOlder(std::u16string_view title, std::string_view ownDisplayVersion) {
  constexpr std::u16string_view kPrefix = u"Selvarine ";
  if (title.substr(0, kPrefix.size()) != kPrefix) return true;
  std::string running;
  for (char16_t c : title.substr(kPrefix.size())) {
    // Reading stops at the first other character, so text after the version is ignored. If nothing
    // was read, the running copy counts as older; an equal version does not.
    if (!((c >= u'0' && c <= u'9') || c == u'.')) break;
    running.push_back(static_cast<char>(c));
  }
  if (running.empty()) return true;
  return compareVersions(ownDisplayVersion, running) == 1;
}

}  // namespace sln::app
