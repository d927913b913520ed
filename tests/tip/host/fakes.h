// Test stand-ins for the text service's seams: the process facts Wine cannot show and a
// typing session that reports a word in progress on request.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tip/typing_session_port.h"
#include "tip/win/tip_platform.h"

namespace sln::tip::host {

class FakeTipPlatform final : public TipPlatform {
 public:
  bool appContainer = false;
  std::wstring ownImage = L"C:\\Apps\\Notepad.exe";
  std::map<DWORD, std::wstring> images;  // other processes
  std::map<HWND, DWORD> windowOwners;    // windows said to belong to another process
  std::map<DWORD, DWORD> integrity;  // process (0: this one) -> RID; absent: unreadable
  LSTATUS setValueResult = ERROR_SUCCESS;
  int setValueCalls = 0;

  bool processIsAppContainer() override { return appContainer; }
  std::wstring processImagePath(DWORD processId) override {
    if (processId == 0) return ownImage;
    auto found = images.find(processId);
    return found == images.end() ? std::wstring() : found->second;
  }
  DWORD windowProcessId(HWND window) override {
    // The map wins even over this process's own windows. An unlisted window counts as ours, and an
    // unlisted null gives 0.
    auto found = windowOwners.find(window);
    if (found != windowOwners.end()) return found->second;
    return window == nullptr ? 0 : GetCurrentProcessId();
  }
  bool integrityRid(DWORD processId, DWORD& rid) override {
    auto found = integrity.find(processId);
    // rid is left untouched on failure, so callers must check the result first.
    if (found == integrity.end()) return false;
    rid = found->second;
    return true;
  }
  LSTATUS setDwordValue(HKEY key, const wchar_t* name, DWORD value) override {
    // Counted before the forced failure, so refused writes are included; those never reach the
    // registry.
    ++setValueCalls;
    if (setValueResult != ERROR_SUCCESS) return setValueResult;
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
};

// Records what the text service asks; a test sets the word in progress.
class FakeTypingSession final : public TypingSessionPort {
 public:
  // Must outlive the session, which holds only a reference to it.
  struct State {
    bool engine = true;
    size_t keys = 0;
    bool inPlace = true;
    int drops = 0, resets = 0, commits = 0, applies = 0, inPlaceChanges = 0;
    SessionSettings last;
    std::vector<std::string> calls;
    std::function<void()> onInPlaceChange;
  };
  explicit FakeTypingSession(State& state) : state_(state) {}

  bool hasEngine() const override { return state_.engine; }
  bool wordInProgress() const override { return state_.keys > 0; }
  size_t wordKeyCount() const override { return state_.keys; }
  void applySettings(const SessionSettings& settings) override {
    // Counted and kept in last, but not added to calls.
    ++state_.applies;
    state_.last = settings;
  }
  bool inPlaceAllowed() const override { return state_.inPlace; }
  void setInPlaceMode(bool allowed) override {
    state_.inPlace = allowed;
    ++state_.inPlaceChanges;
    // Runs after the new mode is stored but before the call is logged: if it triggers dropWord,
    // calls reads "dropWord", "setInPlaceMode".
    if (state_.onInPlaceChange) state_.onInPlaceChange();
    state_.calls.push_back("setInPlaceMode");
  }
  void dropWord() override {
    ++state_.drops;
    // Zero keys also ends the word in progress: with keys at 3, wordInProgress turns from true to
    // false here.
    state_.keys = 0;
    state_.calls.push_back("dropWord");
  }
  void resetTypingSession() override {
    ++state_.resets;
    state_.keys = 0;
    state_.calls.push_back("reset");
  }
  void commitWordAtBoundary() override {
    ++state_.commits;
    state_.keys = 0;
    state_.calls.push_back("commit");
  }

 private:
  State& state_;
};

}  // namespace sln::tip::host
