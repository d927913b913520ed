// The fixture of the caret-hint tests on the test host: a text service with the real
// typing session and hint pipeline, keys typed on the US layout, and the fake app.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_snapshot.h"
#include "core/tip_payloads.h"
#include "tests/tip/host/environment_value.h"
#include "tests/tip/host/fake_app.h"
#include "tests/tip/host/fakes.h"
#include "tests/tip/host/service_profile.h"
#include "tests/tip/host/tsf_host.h"
#include "tests/tip/host/wine_environment.h"
#include "tip/core_typing_session.h"
#include "tip/installed_app.h"
#include "tip/win/app_peer.h"
#include "tip/win/hint_port.h"
#include "tip/win/message_window.h"
#include "tip/win/module.h"
#include "tip/win/settings_holder.h"
#include "tip/win/text_service.h"

namespace sln::tip {

using host::EnvironmentValue;
using host::FakeApp;
using host::FakeTipPlatform;
using host::HostContext;
using host::HostDocumentMgr;
using host::HostProfile;
using host::TsfHost;

inline constexpr DWORD kHintAppProcess = 4343;

inline void pumpHintThread() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}


class HintRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::trustAsInstalledApp(platform_, app_.window(), kHintAppProcess);
    holder_ = std::make_unique<SettingsHolder>(platform_);
    moduleObjects_ = moduleObjectCount();
    pumpHintThread();
  }

  void TearDown() override {
    if (service_ != nullptr) finish();
    EXPECT_EQ(moduleObjectCount(), moduleObjects_);
    setDebugLogEnabled(false);
    holder_.reset();
  }

  // Hints on as a user has them: maths, numbers, typos, tones, dates and prediction.
  static SettingsRecord hintSettings() {
    SettingsRecord record;
    record.toneHints = 1;
    record.systemTextPrediction = 1;
    record.debugLogging = 1;
    return record;
  }

  // flags: the activation flags (console, secure desktop). parent: the field is a
  // transitory child of a document of that profile.
  HostContext* start(const SettingsRecord& record = hintSettings(), HostProfile profile = {},
                     host::HostOptions options = {}, DWORD flags = 0, const HostProfile* parent = nullptr) {
    user_.writeSettings(record);
    TsfHost::resetKeyState();
    host_ = std::make_unique<TsfHost>(options);
    parent_ = parent != nullptr ? host_->addDocument(*parent, u"") : nullptr;
    document_ = host_->addDocument(profile, u"");
    if (parent_ != nullptr) host_->setTransitoryParent(document_, parent_);
    host_->focus(document_);
    auto hints = std::make_unique<PipelineCaretHints>();
    hints_ = hints.get();
    service_ = TextService::create(*holder_, std::make_unique<CoreTypingSession>(), std::move(hints));
    EXPECT_NE(service_, nullptr);
    hints_->setService(service_);
    EXPECT_EQ(host_->activate(service_, flags), S_OK);
    // The field's caret, for the hint's place.
    CreateCaret(host_->window(document_), nullptr, 2, 18);
    SetCaretPos(30, 40);
    app_.clear();
    return host_->context(document_);
  }

  void finish() {
    DestroyCaret();
    host_->deactivate();
    // No timer of the pipeline outlives the deactivation.
    HWND window = service_->messageWindow();
    EXPECT_EQ(window, nullptr);
    std::exchange(service_, nullptr)->Release();
    host_->shutdown();
    EXPECT_EQ(host_->leakReport(), "");
    for (const auto& violation : host_->ledger().violations) ADD_FAILURE() << violation;
    host_.reset();
  }

  HintPipeline& pipeline() { return *hints_->pipeline(); }

  // One key as the user presses it on the US layout; the application types what the
  // service lets through. True when the service ate it.
  bool press(HostContext* context, char16_t c) {
    WPARAM vk = 0;
    bool shift = false;
    if (c == u'\b') {
      vk = VK_BACK;
    } else if (c == u'\t') {
      vk = VK_TAB;
    } else if (c == u'\x1b') {
      vk = VK_ESCAPE;
    } else if (c == u'\r') {
      vk = VK_RETURN;
    } else {
      SHORT scan = VkKeyScanW(static_cast<WCHAR>(c));
      vk = scan & 0xFF;
      shift = (scan & 0x100) != 0;
    }
    if (shift) host_->keyDown(VK_SHIFT);
    const bool eaten = host_->keyDown(vk);
    host_->keyUp(vk);
    if (shift) host_->keyUp(VK_SHIFT);
    if (!eaten) {
      host::HostDocument& doc = context->document();
      if (c == u'\b') {
        if (doc.selectionStart > 0) host_->applicationEdit(context, doc.selectionStart - 1, doc.selectionStart, u"");
      } else if (c != u'\x1b') {
        host_->applicationType(context, std::u16string(1, c == u'\r' ? u'\n' : c));
      }
    }
    return eaten;
  }

  void type(HostContext* context, const std::u16string& keys) {
    for (char16_t c : keys) press(context, c);
  }

  // Runs this thread's queue (timers, posted steps, the app's answers) for a while.
  void wait(DWORD ms) {
    const DWORD until = GetTickCount() + ms;
    for (;;) {
      app_.sync();
      pumpHintThread();
      const DWORD now = GetTickCount();
      if (static_cast<LONG>(until - now) <= 0) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, until - now, QS_ALLINPUT);
    }
  }

  // Waits until a hint is shown (or a second passed).
  bool waitForHint() {
    for (int i = 0; i < 50 && !pipeline().hintShown(); ++i) wait(20);
    return pipeline().hintShown();
  }

  std::u16string text(HostContext* context) { return context->document().text; }

  std::string log() { return user_.log(); }

  // The app answers the jobs of one kind with this text, the others with nothing.
  void answerWith(const std::u16string& reply, uint32_t kind = kSuggestTypo) {
    FakeApp::Answers answers;
    answers.reply = [reply, kind](const SuggestionRequest& job) { return job.kind == kind ? reply : std::u16string(); };
    app_.setAnswers(answers);
  }

  std::vector<SuggestionRequest> jobsOfKind(uint32_t kind) {
    std::vector<SuggestionRequest> found;
    for (const auto& job : app_.jobs()) {
      if (job.payload.kind == kind) found.push_back(job.payload);
    }
    return found;
  }

  host::ServiceProfile user_;
  FakeApp app_;
  FakeTipPlatform platform_;
  std::unique_ptr<SettingsHolder> holder_;
  std::unique_ptr<TsfHost> host_;
  HostDocumentMgr* document_ = nullptr;
  HostDocumentMgr* parent_ = nullptr;  // the field's transitory parent, when it has one
  TextService* service_ = nullptr;
  PipelineCaretHints* hints_ = nullptr;
  LONG moduleObjects_ = 0;
};

}  // namespace sln::tip
