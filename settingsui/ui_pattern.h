// Filling the %s / %d placeholders of a UI text in order, as wsprintfW would.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sln::settingsui {

// Each "%s" or "%d" takes the next argument (already formatted); "%%" is one "%". Placeholders
// past the last argument are left as they are.
std::u16string fillUiPattern(std::u16string_view pattern, std::initializer_list<std::u16string_view> args);

}  // namespace sln::settingsui
