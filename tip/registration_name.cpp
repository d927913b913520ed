// The installed-name to registered-name mapping of the text-service DLL.
#include "tip/registration_name.h"

#include <array>

namespace sln::tip {
namespace {

constexpr std::u16string_view kExtension = u".dll";
// arm64 first: neither prefix is a prefix of the other, but the order is the contract.
constexpr std::array<std::u16string_view, 2> kPrefixes = {u"selvarinetip_arm64", u"selvarinetip_x64"};

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

// The version suffix is empty or "_" followed by digits and underscores only.
bool isVersionSuffix(std::u16string_view suffix) {
  if (suffix.empty()) return true;
  if (suffix.front() != u'_') return false;
  for (char16_t c : suffix) {
    if (c != u'_' && (c < u'0' || c > u'9')) return false;
  }
  return true;
}

}  // namespace

std::u16string mapModuleFileName(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  std::u16string_view folder = path.substr(0, nameStart);
  std::u16string name(path.substr(nameStart));
  for (char16_t& c : name) c = asciiLower(c);

  std::u16string_view lowered(name);
  for (std::u16string_view prefix : kPrefixes) {
    if (lowered.size() < prefix.size() + kExtension.size()) continue;
    if (!lowered.starts_with(prefix) || !lowered.ends_with(kExtension)) continue;
    std::u16string_view suffix = lowered.substr(prefix.size(), lowered.size() - prefix.size() - kExtension.size());
    if (!isVersionSuffix(suffix)) continue;
    std::u16string mapped(folder);
    mapped += u"SelvarineTIP";
    mapped += suffix;
    mapped += kExtension;
    return mapped;
  }
  return {};
}

std::u16string registrationPath(std::u16string_view path, bool mappedExists) {
  std::u16string mapped = mapModuleFileName(path);
  if (!mapped.empty() && mappedExists) return mapped;
  return std::u16string(path);
}

}  // namespace sln::tip
