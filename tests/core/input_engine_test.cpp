// Keys to shown words and exact edits: Telex, VNI, options, Backspace, commit, re-entry.
#include "core/input_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utf.h"

namespace sln {
namespace {

namespace b = option_bits;

// The sets leave out auto-restore and the English options, so the cases below show the plain key
// transform. Without the modern bit the tone takes its old place, and without the VNI bit the keys
// are Telex.
constexpr EngineOptions kBase = b::kFreeMarking | b::kLiveSpellCheck;
constexpr EngineOptions kModern = kBase | b::kModernOrthography;
constexpr EngineOptions kVniBase = kBase | b::kVni;

// An engine and the plain string a host would hold: every edit is applied to it, so
// each test also checks that the edits reproduce the engine's own word.
class Typist {
 public:
  // The engine member has no initializer of its own, so it must be initialized before the options
  // are set.
  explicit Typist(EngineOptions options) {
    initInputEngine(&e_);
    setInputEngineOptions(&e_, options);
  }

  // Keys, with '<' for Backspace and ' ' for a commit without auto-restore.
  void type(const char* keys) {
    for (const char* p = keys; *p; ++p) {
      if (*p == '<') {
        engineBackspace(&e_, &last_);
        // Zero says that no character is waiting: if the engine reports None, the field stays as
        // it is.
        applyEdit(0);
      } else if (*p == ' ') {
        // The commit edit counts back from the end of the word, so it has to be applied before the
        // space is appended. Keep leaves the field alone.
        engineCommit(&e_, false, &last_);
        if (last_.kind == EditKind::Edit) applyEdit(0);
        field_ += u' ';
        continue;
      } else {
        engineKey(&e_, uint8_t(*p), &last_);
        applyEdit(char16_t(*p));
      }
      // Compared after each key rather than once at the end, so a wrong edit is reported at the
      // key that caused it.
      EXPECT_EQ(word(), shown()) << "after " << *p << " of " << keys;
    }
  }

  std::string fieldUtf8() const { return utf16ToUtf8(field_); }
  // Reads the engine's word in progress, while fieldUtf8 also holds the committed words and their
  // spaces.
  std::string shownUtf8() const { return utf32ToUtf8(std::u32string(e_.shown, size_t(e_.shownCount))); }
  std::string lastText() const { return utf16ToUtf8(std::u16string(last_.text, size_t(last_.insertCount))); }
  const EngineEdit& last() const { return last_; }
  InputEngine& engine() { return e_; }

 private:
  // Does what a host would do with the last result. The argument is the typed character, or zero
  // when there is none to insert.
  void applyEdit(char16_t passed) {
    if (last_.kind == EditKind::None) {
      // A passed key joins the field only if the engine has a word in progress after it.
      if (passed && e_.keyCount > 0) field_ += passed;
      return;
    }
    if (last_.kind != EditKind::Edit) return;
    // Bounded by the current word and not by the whole field, so an edit can never eat into a
    // committed word or its space. With "các ab" in the field, at most 2 units may go.
    ASSERT_LE(size_t(last_.deleteCount), word().size());
    // Deletion comes first, then insertion at the end. For the s of tieengs the field goes from
    // "tiêng" to "ti" and then to "tiếng".
    field_.erase(field_.size() - size_t(last_.deleteCount));
    field_.append(last_.text, size_t(last_.insertCount));
  }
  // The word in progress is whatever follows the last space.
  std::u16string word() const {
    size_t space = field_.rfind(u' ');
    return space == std::u16string::npos ? field_ : field_.substr(space + 1);
  }
  std::u16string shown() const { return utf32ToUtf16(std::u32string(e_.shown, size_t(e_.shownCount))); }

  InputEngine e_;
  // Zeroed so that last() can be read before the first key.
  EngineEdit last_{};
  std::u16string field_;
};

// The wanted text is the shown word before any commit, so restores at the word end play no part in
// it.
struct WordCase {
  const char* keys;
  EngineOptions options;
  const char* want;
};

void expectWords(const WordCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // A fresh engine for each row keeps the last word and options of one case out of the next.
    Typist t(cases[i].options);
    t.type(cases[i].keys);
    EXPECT_EQ(t.shownUtf8(), cases[i].want) << cases[i].keys;
  }
}

// Repeating a mark or tone key undoes it and leaves the key as a letter: aa gives â, aaa gives aa,
// and a fourth a is plain. A word ending in a stop takes only the acute or the dot below, so cacs
// gives các but cacf stays as typed. In mafcs the later s replaces the f. The z removes a tone if
// there is one, as in vieetsz, and is a letter otherwise, as in vieetz.
const WordCase kTelexCases[] = {
    {"tieengs", kBase, "tiếng"},
    {"truowngf", kBase, "trường"},
    {"truwowngf", kBase, "trường"},
    {"nguyeenx", kBase, "nguyễn"},
    {"thuowr", kBase, "thuở"},
    {"huow", kBase, "huơ"},
    {"nguwowif", kBase, "người"},
    {"giuwax", kBase, "giữa"},
    {"quas", kBase, "quá"},
    {"quyts", kBase, "quýt"},
    {"quynhf", kBase, "quỳnh"},
    {"gis", kBase, "gí"},
    {"gif", kBase, "gì"},
    {"giaf", kBase, "già"},
    {"cacs", kBase, "các"},
    {"cacf", kBase, "cacf"},
    {"mafcs", kBase, "mác"},
    {"ass", kBase, "as"},
    {"assa", kBase, "asa"},
    {"aa", kBase, "â"},
    {"aaa", kBase, "aa"},
    {"aaaa", kBase, "aaa"},
    {"w", kBase, "ư"},
    {"kw", kBase, "kw"},
    {"tw", kBase, "tư"},
    {"www", kBase, "ww"},
    {"thuaw", kBase, "thưa"},
    {"quaw", kBase, "quă"},
    {"uaw", kBase, "ưa"},
    {"uwoo", kBase, "uô"},
    {"dd", kBase, "đ"},
    {"ddd", kBase, "dd"},
    {"dduowngf", kBase, "đường"},
    {"ddejppp", kBase, "đẹppp"},
    {"cas", kBase, "cá"},
    {"caS", kBase, "caS"},
    {"Tieengs", kBase, "Tiếng"},
    {"TIEENGS", kBase, "TIẾNG"},
    {"tiesng", kBase, "tiéng"},
    {"tieesng", kBase, "tiếng"},
    {"hoao", kBase, "hoao"},
    {"vieetjn", kBase, "việtn"},  // a failing key after a toned word keeps the word
    {"tesst", kBase, "test"},
    {"vieetsz", kBase, "viêt"},
    {"vieetz", kBase, "viêtz"},
    {"vieets", 0, "viết"},
    {"cacf", 0, "cacf"},
};

TEST(InputEngineTest, TelexTypesWords) { expectWords(kTelexCases, std::size(kTelexCases)); }

// Old and modern tone placement: keys, old, modern.
const char* const kOrthographyCases[][3] = {
    {"hoas", "hóa", "hoá"},   {"thuyr", "thủy", "thuỷ"}, {"hoef", "hòe", "hoè"},
    {"hoans", "hoán", "hoán"}, {"muas", "múa", "múa"},    {"tuoori", "tuổi", "tuổi"},
    {"toans", "toán", "toán"}, {"khuyeens", "khuyến", "khuyến"},
};

// Both engines get the same keys, so a difference can come only from the placement option. It
// shows in open oa, oe and uy, as in hóa and hoá; with a final consonant, as in hoán, both agree.
TEST(InputEngineTest, PlacesToneOldAndModern) {
  for (const auto& c : kOrthographyCases) {
    Typist old(kBase), modern(kModern);
    old.type(c[0]);
    modern.type(c[0]);
    EXPECT_EQ(old.shownUtf8(), c[1]) << c[0];
    EXPECT_EQ(modern.shownUtf8(), c[2]) << c[0];
  }
}

// Free marking lets a key reach back over other letters: in tonos the second o passes the n to
// make ô, and s then adds the tone. The last row has spell check off as well, which shows that
// tono stays plain for want of free marking alone.
const WordCase kOptionCases[] = {
    // Simple Telex: a lone w stays w, a w after a vowel still marks it.
    {"w", kBase | b::kSimpleTelex, "w"},
    {"tw", kBase | b::kSimpleTelex, "tw"},
    {"tuw", kBase | b::kSimpleTelex, "tư"},
    {"thuaw", kBase | b::kSimpleTelex, "thưa"},
    // Quick Telex doubles only a one-letter word.
    {"nn", kBase | b::kQuickTelex, "ng"},
    {"nna", kBase | b::kQuickTelex, "nga"},
    {"cc", kBase | b::kQuickTelex, "ch"},
    {"kk", kBase | b::kQuickTelex, "kh"},
    {"pp", kBase | b::kQuickTelex, "ph"},
    {"tt", kBase | b::kQuickTelex, "th"},
    {"gg", kBase | b::kQuickTelex, "gi"},
    {"qqa", kBase | b::kQuickTelex, "qua"},
    {"acc", kBase | b::kQuickTelex, "acc"},
    {"nn", kBase, "nn"},
    // Bracket vowels.
    {"t[", kBase | b::kBracketVowels, "tơ"},
    {"T}", kBase | b::kBracketVowels, "TƯ"},
    {"]a", kBase | b::kBracketVowels, "ưa"},
    // Free marking on and off.
    {"tonos", kBase, "tốn"},
    {"dod", kBase, "đo"},
    {"tonos", b::kLiveSpellCheck, "tonos"},
    {"dod", b::kLiveSpellCheck, "dod"},
    {"tono", 0, "tono"},
};

TEST(InputEngineTest, OptionsChangeTheTransform) { expectWords(kOptionCases, std::size(kOptionCases)); }

// Digits 1 to 5 set the tone, 0 removes it, 6 to 9 set the marks. A later mark replaces an earlier
// one, so a68 ends as ă, and a repeated digit undoes its mark and stays as a digit, as in a66. The
// 7 in tuong7 marks both u and o. With no tone to remove, 0 is kept as typed, and s is a plain
// letter here.
const WordCase kVniCases[] = {
    {"a6", kVniBase, "â"},         {"u7o7", kVniBase, "ươ"},   {"a66", kVniBase, "a6"},
    {"viet65", kVniBase, "việt"},  {"Viet65", kVniBase, "Việt"}, {"d9", kVniBase, "đ"},
    {"d9a", kVniBase, "đa"},       {"a68", kVniBase, "ă"},     {"o67", kVniBase, "ơ"},
    {"tuong7", kVniBase, "tương"}, {"tuong77", kVniBase, "tuong7"}, {"a8", kVniBase, "ă"},
    {"hoa1", kVniBase, "hóa"},     {"hoa10", kVniBase, "hoa"},   {"a0", kVniBase, "a0"},
    {"as", kVniBase, "as"},        {"a11", kVniBase, "a1"},
};

TEST(InputEngineTest, VniTypesWords) { expectWords(kVniCases, std::size(kVniCases)); }

// deleteCount is counted back from the end of the word, and text then goes in its place. The part
// both words share at the front must not be touched: for thuaw, "thua" becomes "thưa" by deleting
// 2 and inserting "ưa".
struct EditCase {
  const char* keys;
  EngineOptions options;
  EditKind kind;
  int deleteCount;
  const char* text;
};

// The edit of the last key (or Backspace '<', or commit ' ').
const EditCase kEditCases[] = {
    {"ab", kBase, EditKind::None, 0, ""},
    {"aa", kBase, EditKind::Edit, 1, "â"},
    {"aaa", kBase, EditKind::Edit, 1, "aa"},
    {"aaab", kBase, EditKind::None, 0, ""},
    {"tieengs", kBase, EditKind::Edit, 3, "ếng"},
    {"w", kBase, EditKind::Edit, 0, "ư"},
    {"ww", kBase, EditKind::Edit, 1, "w"},
    {"www", kBase, EditKind::None, 0, ""},
    {"thuaw", kBase, EditKind::Edit, 2, "ưa"},
    {"cacf", kBase, EditKind::None, 0, ""},
    {"nn", kBase | b::kQuickTelex, EditKind::Edit, 0, "g"},
    {"t[", kBase | b::kBracketVowels, EditKind::Edit, 0, "ơ"},
    {"a6", kVniBase, EditKind::Edit, 1, "â"},
    {"viet65", kVniBase, EditKind::Edit, 2, "ệt"},
    // Backspace takes the last letter with its mark and tone keys.
    {"vieets<", kBase, EditKind::Edit, 1, ""},
    {"tieengs<", kBase, EditKind::Edit, 1, ""},
    {"aa<", kBase, EditKind::Edit, 1, ""},
    {"as<", kBase, EditKind::Edit, 1, ""},
    {"ab<", kBase, EditKind::Edit, 1, ""},
    {"<", kBase, EditKind::None, 0, ""},
    // Commits: a word keeps what it shows, all-w words and dropped tones go back to the keys.
    {"cacs ", kBase, EditKind::Keep, 0, ""},
    {"tieengs ", kBase, EditKind::Keep, 0, ""},
    {"www ", kBase, EditKind::Edit, 0, "w"},
    {"text ", kBase, EditKind::Edit, 1, "xt"},
    {"next ", kBase, EditKind::Edit, 1, "xt"},
    {"mafc ", kBase, EditKind::Edit, 1, "fc"},
    {"mafcs ", kBase, EditKind::Keep, 0, ""},
    {" ", kBase, EditKind::Keep, 0, ""},
};

// Checks that the edit is the smallest one, which comparing the final words would not show. In
// "text " the shown word is "tet", since the tone was dropped; the commit keeps "te", deletes one
// letter and inserts "xt".
TEST(InputEngineTest, ReportsExactEdits) {
  for (const auto& c : kEditCases) {
    Typist t(c.options);
    t.type(c.keys);
    EXPECT_EQ(t.last().kind, c.kind) << c.keys;
    EXPECT_EQ(t.last().deleteCount, c.deleteCount) << c.keys;
    EXPECT_EQ(t.lastText(), c.text) << c.keys;
  }
}

// What the field holds after keys and commits.
const char* const kFieldCases[][2] = {
    {"vieets<", "viế"},     {"tieengs<", "tiến"}, {"text ", "text "}, {"next ", "next "},
    {"mafcs ", "mác "},    {"cacs ", "các "},    {"www ", "www "},   {"w ww ", "ư w "},
    {"tieengs vieetj ", "tiếng việt "},
};

// Covers several words in one engine, so it also shows that a commit leaves no keys behind for the
// next word.
TEST(InputEngineTest, FieldFollowsEdits) {
  for (const auto& c : kFieldCases) {
    Typist t(kBase);
    t.type(c[0]);
    EXPECT_EQ(t.fieldUtf8(), c[1]) << c[0];
  }
}

TEST(InputEngineTest, WordPastThirtyTwoKeysTurnsRaw) {
  Typist t(kBase);
  // A b combines with nothing, so 32 keys give 32 shown letters and fill the key buffer exactly.
  std::string keys(32, 'b');
  t.type(keys.c_str());
  EXPECT_EQ(t.engine().keyCount, 32);
  EXPECT_EQ(t.engine().rawWord, 0);
  EngineEdit edit;
  // The 33rd key is passed through and marks the word raw, while the shown word stays at 32
  // letters. The call goes straight to the engine, so the Typist's field does not get this letter.
  EXPECT_EQ(engineKey(&t.engine(), 'b', &edit), 0);
  EXPECT_EQ(edit.kind, EditKind::None);
  EXPECT_EQ(t.engine().rawWord, 1);
  EXPECT_EQ(t.engine().shownCount, 32);
  // The engine no longer follows a raw word, so Backspace is left to the host.
  engineBackspace(&t.engine(), &edit);
  EXPECT_EQ(edit.kind, EditKind::None);
  // A raw word is kept as the host has it, and no keys are saved for re-entry. The space also
  // gives the Typist a new word, so its comparison holds again for the keys that follow.
  t.type(" ");
  EXPECT_EQ(t.last().kind, EditKind::Keep);
  EXPECT_EQ(t.engine().lastKeysLength, 0);
  // The next word starts fresh.
  t.type("aa");
  EXPECT_EQ(t.shownUtf8(), "â");
}

TEST(InputEngineTest, CommitToBufferWritesTheFinalWord) {
  InputEngine e;
  initInputEngine(&e);
  setInputEngineOptions(&e, kBase);
  char16_t buf[16];
  // The edit pointer may be null when the caller wants only the final word.
  for (char c : std::string("text")) engineKey(&e, uint8_t(c), nullptr);
  // Auto-restore is off, yet the word returns to its keys because its tone was dropped. The commit
  // also empties the engine for the next word.
  EXPECT_EQ(engineCommitToBuffer(&e, false, buf, 16, ' '), 4);
  EXPECT_EQ(std::u16string(buf), u"text");
  for (char c : std::string("tieengs")) engineKey(&e, uint8_t(c), nullptr);
  // The result is the full length even when the buffer is too small: 3 units hold "ti" and the
  // terminator, while 5 is returned.
  EXPECT_EQ(engineCommitToBuffer(&e, false, buf, 3, ' '), 5);
  EXPECT_EQ(std::u16string(buf), u"ti");
}

// The keys are those the engine makes up for the text: mark keys right after their letter and the
// tone key last, so người gives nguwowif. The case of a letter carries over to its keys, as in DD
// for Đ.
struct LoadCase {
  const char* text;
  EngineOptions options;
  const char* keys;  // nullptr: the load fails
};

const LoadCase kLoadCases[] = {
    {"Tiếng", kBase, "Tieengs"},
    {"người", kBase, "nguwowif"},
    {"Đường", kBase, "DDuwowngf"},
    {"quá", kBase, "quas"},
    {"việt", kVniBase, "vie6t5"},
    {"Đà", kVniBase, "D9a2"},
    {"ba", kBase, "ba"},
    {"cácá", kBase, nullptr},          // two toned letters
    {"a1", kBase, nullptr},            // no letter
    {"hoà", kBase, nullptr},           // old placement renders hòa
    {"ñ", kBase, nullptr},
    {"abcdefghijklmnopq", kBase, nullptr},  // longer than 16
};

// Loading is the reverse of typing, so the made-up keys must show exactly the given text. That is
// why "hoà" fails with old placement: its keys would show "hòa", and the host's text would no
// longer match the engine.
TEST(InputEngineTest, LoadWordMakesKeysThatShowTheWord) {
  for (const auto& c : kLoadCases) {
    InputEngine e;
    initInputEngine(&e);
    setInputEngineOptions(&e, c.options);
    std::u16string text = utf8ToUtf16(c.text);
    bool ok = loadWord(&e, text.data(), int(text.size()));
    EXPECT_EQ(ok, c.keys != nullptr) << c.text;
    if (ok) {
      EXPECT_EQ(std::string(e.keys, size_t(e.keyCount)), c.keys) << c.text;
      EXPECT_EQ(utf32ToUtf16(std::u32string(e.shown, size_t(e.shownCount))), text) << c.text;
    } else {
      // A failed load must leave no half-built word behind.
      EXPECT_EQ(e.keyCount, 0) << c.text;
    }
  }
  InputEngine e;
  initInputEngine(&e);
  // A character outside the basic plane takes two units, neither of which is a letter, so the load
  // has to fail.
  const char16_t surrogate[] = {u'a', char16_t(0xD83D), char16_t(0xDE00)};
  EXPECT_FALSE(loadWord(&e, surrogate, 3));
}

TEST(InputEngineTest, LoadedWordKeepsTyping) {
  Typist t(kBase);
  std::u16string text = u"ti\u00EAn";
  // The load fills the engine but not the Typist's field, so the next keys go directly to the
  // engine instead of through type().
  ASSERT_TRUE(loadWord(&t.engine(), text.data(), int(text.size())));
  EngineEdit edit;
  engineKey(&t.engine(), 'g', &edit);
  engineKey(&t.engine(), 's', &edit);
  EXPECT_EQ(t.shownUtf8(), "tiếng");
  // The edit is that of the s alone: "êng" is replaced by "ếng", as if the whole word had been
  // typed.
  EXPECT_EQ(edit.deleteCount, 3);
}

TEST(InputEngineTest, RestoreLastWordReentersTheCommittedWord) {
  Typist t(kBase);
  t.type("tieengs ");
  char16_t buf[40];
  // Returns the length of the word, writes its text and puts its keys back into the engine, so
  // that editing can go on.
  EXPECT_EQ(restoreLastWord(&t.engine(), buf, 40), 5);
  EXPECT_EQ(std::u16string(buf), u"ti\u1EBFng");
  EXPECT_EQ(std::string(t.engine().keys, size_t(t.engine().keyCount)), "tieengs");
  EngineEdit edit;
  // The g goes but the tone stays, although its key was typed after the g. This needs the restored
  // keys, not just the text.
  engineBackspace(&t.engine(), &edit);
  EXPECT_EQ(t.shownUtf8(), "tiến");
  // A word in progress, and then no last word at all.
  EXPECT_EQ(restoreLastWord(&t.engine(), buf, 40), -1);
  // After this commit a new key starts another word, and a word in progress must not be
  // overwritten by the last one.
  engineCommit(&t.engine(), false, &edit);
  engineKey(&t.engine(), 'a', &edit);
  EXPECT_EQ(restoreLastWord(&t.engine(), buf, 40), -1);
  // A word restored to its keys at the commit is not the last word.
  Typist w(kBase);
  w.type("text ");
  EXPECT_EQ(restoreLastWord(&w.engine(), buf, 40), -1);
}

// The engine keeps the typed keys and not just the letters, so the same keys can be read under new
// options.
TEST(InputEngineTest, OptionChangeMidWordRebuildsFromKeys) {
  Typist t(kBase);
  t.type("thuy");
  setInputEngineOptions(&t.engine(), kModern);
  t.type("r");
  EXPECT_EQ(t.shownUtf8(), "thuỷ");
  setInputEngineOptions(&t.engine(), kBase | b::kVni);
  // Under VNI the earlier r is no tone key, so "thuỷ" falls back to its keys and the 6 stays a
  // digit. Typist compares field and engine here too, so this one edit must also repair what the
  // host still shows.
  t.type("6");
  EXPECT_EQ(t.shownUtf8(), "thuyr6");
}

// Only a word that cannot become Vietnamese counts, not one that is merely unfinished, such as
// "tie". In "kaf" the k stands before an a, which Vietnamese spells with c. A dropped tone, as in
// "mafc", is not enough.
TEST(InputEngineTest, MisspelledStateMarksWordsThatCannotBeVietnamese) {
  const char* const misspelled[] = {"kaf"};
  const char* const fine[] = {"tieengs", "ab", "tie", "www", "mafc"};
  for (const char* keys : misspelled) {
    Typist t(kBase);
    t.type(keys);
    EXPECT_EQ(misspelledState(&t.engine(), false), 1) << keys;
  }
  for (const char* keys : fine) {
    Typist t(kBase);
    t.type(keys);
    EXPECT_EQ(misspelledState(&t.engine(), false), 0) << keys;
  }
}

TEST(InputEngineTest, MissingEngineReportsNoChange) {
  EngineEdit edit;
  // Old values are put in first, so the checks prove that the edit is reset even without an engine
  // and that a caller cannot apply a leftover one.
  edit.kind = EditKind::Edit;
  edit.insertCount = 3;
  EXPECT_EQ(engineKey(nullptr, 'a', &edit), 0);
  EXPECT_EQ(edit.kind, EditKind::None);
  EXPECT_EQ(edit.insertCount, 0);
  EXPECT_EQ(engineBackspace(nullptr, &edit), 0);
  EXPECT_EQ(engineCommit(nullptr, true, &edit), 0);
  EXPECT_EQ(edit.kind, EditKind::None);
  EXPECT_EQ(engineCommitWithKey(nullptr, true, '\'', &edit), 0);
  // Starts with a letter to show that the buffer is ended at its first unit, so the caller reads
  // an empty word.
  char16_t buf[4] = {u'x'};
  EXPECT_EQ(engineCommitToBuffer(nullptr, true, buf, 4, ' '), 0);
  EXPECT_EQ(buf[0], 0);
  RetroOffer offer;
  RestoreNotice notice;
  EXPECT_FALSE(takeRetroOffer(nullptr, &offer));
  EXPECT_FALSE(takeRestoreNotice(nullptr, &notice));
  EXPECT_FALSE(loadWord(nullptr, u"a", 1));
  EXPECT_EQ(restoreLastWord(nullptr, buf, 4), -1);
  EXPECT_EQ(misspelledState(nullptr, true), 0);
  // These calls return nothing to compare; the test passes if they come back without touching the
  // null pointer.
  resetEngine(nullptr);
  setInputEngineOptions(nullptr, 0);
  noteCharAfterWord(nullptr, ' ');
  destroyInputEngine(nullptr);
}

TEST(InputEngineTest, CreatedEngineStartsIdle) {
  // The engine comes from createInputEngine and must go back through destroyInputEngine at the end
  // of the test.
  InputEngine* e = createInputEngine();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->keyCount, 0);
  EXPECT_EQ(e->stopIndex, kNoStop);
  EXPECT_EQ(e->options[engine_option::kTeencode], 1);
  EXPECT_EQ(e->options[engine_option::kEnglishLists], 1);
  // The last of the 32 key slots; -1 means that the key belongs to no letter, which zero could not
  // say because it is a valid index.
  EXPECT_EQ(e->keyLetter[31], -1);
  EngineEdit edit;
  // The first value past ASCII is not a word key: it is passed on and starts no word.
  engineKey(e, 128, &edit);
  EXPECT_EQ(edit.kind, EditKind::None);
  EXPECT_EQ(e->keyCount, 0);
  destroyInputEngine(e);
}

}  // namespace
}  // namespace sln
