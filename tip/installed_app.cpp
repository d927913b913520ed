// The path rule for the installed desktop app.
#include "tip/installed_app.h"

namespace sln::tip {
namespace {

std::u16string_view withoutLongPrefix(std::u16string_view path) {
  constexpr std::u16string_view kPrefix = u"\\\\?\\";
  if (path.substr(0, kPrefix.size()) == kPrefix) path.remove_prefix(kPrefix.size());
  return path;
}

char16_t foldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  if (c == u'/') return u'\\';
  return c;
}

}  // namespace

std::u16string installedAppImage(std::u16string_view ourModulePath) {
  std::u16string_view path = withoutLongPrefix(ourModulePath);
  size_t slash = path.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos || slash == 0) return {};
  return std::u16string(path.substr(0, slash + 1)) + kAppImageName;
}

bool isInstalledAppImage(std::u16string_view appImage, std::u16string_view ourModulePath) {
  std::u16string want = installedAppImage(ourModulePath);
  std::u16string_view have = withoutLongPrefix(appImage);
  if (want.empty() || have.size() != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    if (foldCase(have[i]) != foldCase(want[i])) return false;
  }
  return true;
}

}  // namespace sln::tip
