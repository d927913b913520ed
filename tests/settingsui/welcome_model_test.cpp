// The welcome window's rows and sizes for the installed and portable copies and the warnings.
#include "settingsui/welcome_model.h"

#include <gtest/gtest.h>

namespace sln::settingsui {
namespace {

const WelcomeControl* find(const WelcomeLayout& layout, int textId) {
  for (const WelcomeControl& c : layout.controls)
    if (c.textId == textId) return &c;
  return nullptr;
}

TEST(WelcomeModel, InstalledCopyWithoutWarnings) {
  WelcomeLayout l = welcomeLayout(false, false, false);
  EXPECT_EQ(l.clientWidth, 480);
  EXPECT_EQ(l.clientHeight, 246);
  EXPECT_EQ(find(l, 259), nullptr);
  EXPECT_EQ(find(l, 260), nullptr);
  EXPECT_EQ(find(l, 261), nullptr);
  ASSERT_NE(find(l, 173), nullptr);
  EXPECT_EQ(find(l, 173)->y, 194);
  EXPECT_EQ(find(l, 172)->y, 194);
  EXPECT_EQ(find(l, 172)->kind, WelcomeControlClass::DefaultButton);
  EXPECT_TRUE(find(l, 257)->heading);
  // The try-typing box comes first among the focusable controls.
  EXPECT_EQ(l.controls[1].id, kWelcomeEditId);
}

TEST(WelcomeModel, PortableCopyStacksBothWarnings) {
  WelcomeLayout l = welcomeLayout(true, true, true);
  EXPECT_EQ(find(l, 259)->y, 186);
  EXPECT_EQ(find(l, 260)->y, 226);
  EXPECT_EQ(find(l, 154)->y, 226);
  EXPECT_EQ(find(l, 261)->y, 290);
  EXPECT_EQ(find(l, 266)->id, kWelcomeRemoveId);
  EXPECT_EQ(find(l, 261)->id, kWelcomeRemoveNoteId);
  EXPECT_EQ(find(l, 173)->y, 384);
  EXPECT_EQ(l.clientHeight, 436);
  // Only the keyboard warning: it sits where the program warning would.
  WelcomeLayout k = welcomeLayout(false, false, true);
  EXPECT_EQ(find(k, 261)->y, 186);
  EXPECT_EQ(k.clientHeight, 186 + 86 + 60);
}

TEST(WelcomeModel, EntryKindsPickTheWarnings) {
  EXPECT_FALSE(hasOtherProgramKind({}));
  EXPECT_TRUE(hasOtherProgramKind({6, 4}));
  EXPECT_FALSE(hasOtherProgramKind({5, 6}));
  EXPECT_TRUE(hasWindowsKeyboardKind({0, 5}));
  EXPECT_FALSE(hasWindowsKeyboardKind({0, 6}));
}

}  // namespace
}  // namespace sln::settingsui
