// Stand-ins for the input engine and its English lists until they are part of this tree.
#include "language/typo_fixer.h"

namespace sln::app::typo {

std::unique_ptr<KeyComposer> makeEngineComposer(int32_t) { return nullptr; }

bool isCommonEnglishWord(std::string_view) { return false; }

}  // namespace sln::app::typo
