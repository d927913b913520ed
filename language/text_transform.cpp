// Text transformation for the text tools; the add-tones tool runs the decoder with its fixed options.
#include "language/text_transform.h"

#include "core/unicode.h"
#include "core/utf.h"
#include "language/add_tones.h"

namespace sln {

bool transformText(int tool, std::u16string_view text, const LanguageData* data, std::u16string& out) {
  if (text.empty() || text.size() > 20000) return false;
  std::u32string input = utf16ToUtf32(text);
  std::u32string result;
  if (tool != kAddTonesTool) return false;  // the case tools live with the text tools
  if (data == nullptr || data->lexicon.empty()) return false;
  ToneRestoreOptions options;
  options.unigramWeight = 10.0;
  options.modelWeight = 1.0;
  options.modelFloor = -2.5;
  options.useTrigrams = 1;
  options.usePhrases = 1;
  options.phraseBoost = 8.0;
  result = restoreTones(composeNfc(input), data, options).text;
  if (result.empty() || result == input) return false;
  out = utf32ToUtf16(result);
  return true;
}

}  // namespace sln
