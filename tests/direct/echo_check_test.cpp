// The echo bookkeeping: when a run of mismatches marks a field, and the verdict's log line.
#include "direct/echo_check.h"

#include <gtest/gtest.h>

namespace sln::direct {
namespace {

constexpr EchoVerdict M = EchoVerdict::Match;
constexpr EchoVerdict X = EchoVerdict::Mismatch;
constexpr EchoVerdict U = EchoVerdict::Unverifiable;

TEST(EchoCheckTest, TwoMismatchesInARowMarkAFieldOnce) {
  struct Case {
    std::vector<EchoVerdict> verdicts;
    int markedAt;  // index of the verdict that returns true, -1 for none
  };
  const Case cases[] = {
      {{X, X, X, X}, 1},     // reported once, never again
      {{X, U, X}, 2},        // an unverifiable read does not break the run
      {{X, M, X}, -1},       // a match does
      {{U, U, X, M, X}, -1},
      {{M, X, U, U, X}, 4},
  };
  for (const Case& c : cases) {
    EchoMismatches m;
    for (size_t i = 0; i < c.verdicts.size(); ++i) {
      EXPECT_EQ(m.noteEchoMismatch(7, 1001, c.verdicts[i]), int(i) == c.markedAt) << i;
    }
  }
}

TEST(EchoCheckTest, FieldsCountApartAndResetForgetsAll) {
  EchoMismatches m;
  EXPECT_FALSE(m.noteEchoMismatch(7, 1, X));
  EXPECT_FALSE(m.noteEchoMismatch(7, 2, X));  // another control of the same window
  EXPECT_FALSE(m.noteEchoMismatch(8, 1, X));
  EXPECT_TRUE(m.noteEchoMismatch(7, 1, X));
  EXPECT_FALSE(m.noteEchoMismatch(7, 1, X));  // sticky
  m.resetEchoMismatches();
  EXPECT_FALSE(m.noteEchoMismatch(7, 1, X));
  EXPECT_TRUE(m.noteEchoMismatch(7, 1, X));
  EXPECT_FALSE(m.noteEchoMismatch(8, 1, X));  // its earlier mismatch is forgotten too
}

TEST(EchoCheckTest, ContainsText) {
  EXPECT_TRUE(containsText(u"a vi\u1EC7t b", u"vi\u1EC7t"));
  EXPECT_TRUE(containsText(u"", u""));
  EXPECT_FALSE(containsText(u"viet", u"vi\u1EC7t"));
}

TEST(EchoCheckTest, LogLineNamesVerdictMethodClassAndLength) {
  EXPECT_EQ(echoLogLine(M, "uia TextPattern", u"Edit", 4), "echo match via uia TextPattern, class edit, word length 4");
  EXPECT_EQ(echoLogLine(X, "console", u"ConsoleWindowClass", 2),
            "echo MISMATCH via console, class consolewindowclass, word length 2");
  EXPECT_EQ(echoLogLine(U, "uia (no pattern)", u"Chrome_Render\u00E9 W", 0),
            "echo unverifiable via uia (no pattern), class chrome_render__w, word length 0");
}

}  // namespace
}  // namespace sln::direct
