// The typing session of the core behind the text service's session seam.
#pragma once

#include "tip/typing_session_port.h"

namespace sln::tip {

class CoreTypingSession final : public TypingSessionPort {
 public:
  CoreTypingSession() { initTypingSession(session_); }
  ~CoreTypingSession() override { destroyTypingSession(session_); }
  CoreTypingSession(const CoreTypingSession&) = delete;
  CoreTypingSession& operator=(const CoreTypingSession&) = delete;

  bool hasEngine() const override { return session_.engine != nullptr; }
  bool wordInProgress() const override;
  size_t wordKeyCount() const override;
  void applySettings(const SessionSettings& settings) override;
  bool inPlaceAllowed() const override { return session_.inPlaceAllowed != 0; }
  void setInPlaceMode(bool allowed) override { sln::setInPlaceMode(session_, allowed ? 1 : 0); }
  void dropWord() override { sln::dropWord(session_); }
  void resetTypingSession() override { sln::resetTypingSession(session_); }
  // Ends the word without a sink: the text service ends the composition that shows it.
  void commitWordAtBoundary() override { sln::dropWord(session_); }
  TypingSession* typingSession() override { return &session_; }

 private:
  TypingSession session_;
};

}  // namespace sln::tip
