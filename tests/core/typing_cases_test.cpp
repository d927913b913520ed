// The shared keys -> text table (tests/data/typing_cases.tsv) through the bare engine and the typing session.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/input_engine.h"
#include "core/settings_record.h"
#include "core/typing_session.h"
#include "core/utf.h"
#include "tests/support/string_text_sink.h"
#include "tests/support/typing_driver.h"

namespace sln {
namespace {

// Replays one table of keystrokes through the bare engine and through the typing session, and
// compares the text each leaves in its field. loadCases splits the rows, settingsFor turns the
// options column into settings, and the keys are unescaped before they are typed. Rows marked for
// the session are skipped by the engine run, while the session run types every row twice, in place
// and as a composition. Each replay starts with a new engine or session and an empty field, so
// rows do not depend on their order.
struct TypingCase {
  std::string options;
  std::string keys;  // \b is one Backspace
  std::string want;
  bool sessionOnly = false;
};

std::vector<TypingCase> loadCases() {
  std::vector<TypingCase> cases;
  std::ifstream in(std::string(SLN_TEST_DATA_DIR) + "/typing_cases.tsv");
  std::string line;
  while (std::getline(in, line)) {
    // Without this, a file with CRLF line ends would leave a carriage return on the last column,
    // and the wanted text or the session mark would not match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream row(line);
    std::string col;
    while (std::getline(row, col, '\t')) cols.push_back(col);
    // getline yields no column after a trailing tab, so a row that ends with an empty wanted text
    // counts as two columns and is reported. The failure is not fatal, and the remaining rows
    // still load.
    if (cols.size() < 3) {
      ADD_FAILURE() << "bad row: " << line;
      continue;
    }
    cases.push_back({cols[0], cols[1], cols[2], cols.size() > 3 && cols[3] == "session"});
  }
  return cases;
}

// The options column as sln-type reads it.
struct CaseSettings {
  // Starts from the record's defaults; an option only changes the setting it names.
  SettingsRecord settings;
  bool composition = false;
};

CaseSettings settingsFor(const std::string& options) {
  CaseSettings c;
  std::stringstream words(options);
  std::string w;
  while (words >> w) {
    if (w == "--vni") c.settings.vniMode = 1;
    else if (w == "--simple-telex") c.settings.simpleTelex = 1;
    else if (w == "--modern") c.settings.modernOrthography = 1;
    else if (w == "--no-free-marking") c.settings.freeMarking = 0;
    else if (w == "--no-spell-check") c.settings.liveSpellCheck = 0;
    else if (w == "--no-restore") c.settings.autoRestore = 0;
    else if (w == "--composition") c.composition = true;
    else if (w == "--shortcuts") {
      std::string path;
      // The path is the next word of the same column, so it cannot contain spaces. It is resolved
      // two levels above the test data directory.
      words >> path;
      std::ifstream file(std::string(SLN_TEST_DATA_DIR) + "/../../" + path);
      std::string line;
      while (std::getline(file, line)) {
        size_t tab = line.find('\t');
        // Splits at the first tab; later tabs stay in the expansion. A repeated shortcut takes the
        // last expansion, and lines without a tab are passed over.
        if (tab != std::string::npos) c.settings.shortcuts[utf8ToUtf16(line.substr(0, tab))] = utf8ToUtf16(line.substr(tab + 1));
      }
      // A file that cannot be opened gives no lines, so an empty map is what reveals a wrong path.
      EXPECT_FALSE(c.settings.shortcuts.empty()) << path;
    } else if (w != "-") {
      // A lone - stands for no options. Anything else unknown must fail, or the row would run with
      // settings it did not ask for.
      ADD_FAILURE() << "unknown option " << w;
    }
  }
  return c;
}

// The plainest host of the bare engine: word keys edit the word, any other character
// commits it (with auto-restore as set) and is typed, Backspace edits the word or deletes.
std::string typeThroughEngine(const CaseSettings& c, const std::u32string& keys) {
  InputEngine e;
  initInputEngine(&e);
  const uint32_t options = engineOptionBits(c.settings);
  setInputEngineOptions(&e, options);
  std::u16string field;
  EngineEdit edit;
  auto apply = [&] {
    if (edit.kind != EditKind::Edit) return;
    // The count is capped at the field's length, so the subtraction cannot wrap below zero.
    field.erase(field.size() - std::min(field.size(), size_t(edit.deleteCount)));
    field.append(edit.text, size_t(edit.insertCount));
  };
  for (char32_t k : keys) {
    KeyEvent key = test::keyEventFor(k);
    if (key.kind == KeyClass::Backspace) {
      // With keys in the current word the engine decides what Backspace changes; otherwise the
      // host deletes one unit itself.
      if (e.keyCount > 0) {
        engineBackspace(&e, &edit);
        apply();
      } else if (!field.empty()) {
        field.pop_back();
      }
    } else if (isWordKey(key, options)) {
      engineKey(&e, k, &edit);
      // None means the engine left the key to the host, which types it. The apply that follows
      // then does nothing, so the key is not entered twice.
      if (edit.kind == EditKind::None) field.push_back(char16_t(k));
      apply();
    } else {
      // The commit comes before the character is typed, because a restoring edit deletes from the
      // end of the field and would otherwise eat the separator. Only afterwards is the engine told
      // which character followed the word.
      engineCommitWithKey(&e, c.settings.autoRestore != 0, k, &edit);
      apply();
      field.push_back(char16_t(k));
      noteCharAfterWord(&e, k);
    }
  }
  return utf16ToUtf8(field);
}

std::string typeThroughSession(const CaseSettings& c, const std::u32string& keys, bool composition) {
  TypingSession session;
  initTypingSession(session);
  applySessionSettings(session, c.settings);
  // Chosen after the settings are applied, as the last step before typing starts.
  if (composition) setInPlaceMode(session, 0);
  test::StringTextSink sink;
  test::typeKeys(session, sink, std::u32string_view(keys));
  std::string text = utf16ToUtf8(sink.text());
  destroyTypingSession(session);
  return text;
}

// A table that could not be opened loads as an empty list, and the loops below would then pass
// without checking anything.
TEST(TypingCasesTest, TableIsThere) { EXPECT_GE(loadCases().size(), 20u); }

TEST(TypingCasesTest, EngineTypesTheTable) {
  for (const TypingCase& t : loadCases()) {
    if (t.sessionOnly) continue;
    EXPECT_EQ(typeThroughEngine(settingsFor(t.options), test::unescapeKeys(t.keys)), t.want) << t.options << " | " << t.keys;
  }
}

// In place and as a composition the field ends up the same.
TEST(TypingCasesTest, SessionTypesTheTableInPlaceAndComposed) {
  for (const TypingCase& t : loadCases()) {
    const CaseSettings c = settingsFor(t.options);
    const std::u32string keys = test::unescapeKeys(t.keys);
    EXPECT_EQ(typeThroughSession(c, keys, c.composition), t.want) << t.options << " | " << t.keys;
    // Flips the mode the row asked for, so both are covered whether or not it names --composition.
    EXPECT_EQ(typeThroughSession(c, keys, !c.composition), t.want) << "other mode: " << t.options << " | " << t.keys;
  }
}

}  // namespace
}  // namespace sln
