// The watch of Windows' text-prediction setting, for real under a private user.
#include <gtest/gtest.h>

#include "app/app_controller.h"
#include "app/win/prediction_watch.h"
#include "tests/support/win/wine_driver.h"

namespace sln::app {
namespace {

// Pumps this thread's messages until the prediction message arrives or the time runs out.
bool waitForChange(HWND window, DWORD timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
      if (msg.message == kSystemTextPredictionChangedMessage) return true;
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return false;
}

void setPrediction(DWORD value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Input\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &key, nullptr);
  RegSetValueExW(key, L"EnableHwkbTextPrediction", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

TEST(PredictionWatchTest, FiresOnTwoSuccessiveChangesAndStopsCleanly) {
  test::PrivateUser user;
  setPrediction(0);
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  std::string logged;
  PredictionWatch watch;
  ASSERT_TRUE(watch.watch(window, [&](const std::string& t) { logged = t; }));
  EXPECT_TRUE(watch.active());
  setPrediction(1);
  EXPECT_TRUE(waitForChange(window, 5000));
  watch.arm();  // what the handler of the message does
  setPrediction(0);
  EXPECT_TRUE(waitForChange(window, 5000));
  watch.unwatch();
  EXPECT_FALSE(watch.active());
  setPrediction(1);
  EXPECT_FALSE(waitForChange(window, 300));
  EXPECT_TRUE(logged.empty());
  DestroyWindow(window);
}

}  // namespace
}  // namespace sln::app
