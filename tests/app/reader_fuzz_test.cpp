// Bounded random mutation of valid settings.ini and flat JSON texts: the readers must never
// crash (run under the sanitizers), and whatever they accept must survive a write and re-read.
#include "app/flat_json.h"
#include "app/ini_store.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sln::app {
namespace {

constexpr int kRounds = 20000;

// Bytes that matter to one of the two grammars, mixed with random ones.
constexpr char kInteresting[] = "{}[]\":,\\/ubfnrt0123456789abcdefABCDEF=;#\r\n\t \xEF\xBB\xBF\xED\xA0\x80";

std::string mutate(std::string text, std::mt19937& rng) {
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    const char pick = rng() % 3 == 0 ? static_cast<char>(rng() & 0xFF)
                                     : kInteresting[rng() % (sizeof(kInteresting) - 1)];
    switch (rng() % 6) {
      case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), pick); break;
      case 1: if (at < text.size()) text.erase(at, 1 + rng() % 4); break;
      case 2: if (at < text.size()) text[at] = pick; break;
      case 3: text.resize(at); break;  // truncation
      case 4: {  // duplicate a slice somewhere else
        if (text.empty()) break;
        const size_t from = rng() % text.size();
        const std::string slice = text.substr(from, 1 + rng() % 12);
        text.insert(rng() % (text.size() + 1), slice);
        break;
      }
      default: if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << (rng() % 8))); break;
    }
  }
  return text;
}

TEST(ReaderFuzzTest, IniReaderSurvivesMutations) {
  IniStore seed;
  seed.setDword("vniMode", 1);
  seed.setQword("previousKeyboard", 67699721);
  seed.setString("switchHotkey", "ctrl-shift");
  seed.setString("odd", "a\\b\r\n\tc");
  seed.setBinary("shortcuts", "{\"ko\":\"kh\xC3\xB4ng\"}");
  seed.setBinary("empty", "");
  const std::string base = seed.serialize();

  std::mt19937 rng(0x534C4E31);
  std::string text = base;
  for (int round = 0; round < kRounds; ++round) {
    text = round % 8 == 0 ? mutate(base, rng) : mutate(text, rng);
    if (text.size() > 4096) text = base;
    IniStore store;
    store.parse(text);
    const std::string written = store.serialize();
    IniStore back;
    back.parse(written);
    ASSERT_EQ(back.serialize(), written) << "round " << round;
  }
}

TEST(ReaderFuzzTest, JsonReaderSurvivesMutations) {
  const std::vector<std::string> seeds = {
      "{}",
      "\xEF\xBB\xBF{ \"ko\" : \"kh\xC3\xB4ng\", \"dc\":\"\\u0111\\u01b0\\u1ee3c\" }",
      R"({"a":"\"\/\\\b\f\n\r\t","p":"\ud83d\ude00\uD800\uDC00x\uDFFF"})",
      R"({"version":"1.3.20.0","url":"https:\/\/example.invalid\/x.msi","sha256":"00ff"})",
  };
  std::mt19937 rng(0x534C4832);
  std::string text = seeds[0];
  int accepted = 0;
  for (int round = 0; round < kRounds; ++round) {
    text = round % 8 == 0 ? mutate(seeds[rng() % seeds.size()], rng) : mutate(text, rng);
    if (text.size() > 4096) text = seeds[1];
    JsonObject object;
    if (parseJsonObject(text, object) != JsonStatus::Ok) continue;
    ++accepted;
    JsonObject back;
    ASSERT_EQ(parseJsonObject(writeJsonObject(object), back), JsonStatus::Ok) << "round " << round;
    ASSERT_EQ(back, object) << "round " << round;
  }
  // The mutations must leave some texts valid, or the round trip above proves nothing.
  EXPECT_GT(accepted, kRounds / 100);
}

}  // namespace
}  // namespace sln::app
