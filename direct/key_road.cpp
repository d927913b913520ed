// The key-down road of direct typing: every edit and the key it answers go out in one
// injection, or the word is reset and the key reaches the application as typed.
#include "direct/key_road.h"

#include <string>

#include "direct/input_event_sink.h"
#include "direct/session_word.h"

namespace sln::direct {
namespace {

bool isAltOrWinKey(uint32_t vk) {
  return vk == vk::kMenu || vk == vk::kLMenu || vk == vk::kRMenu || vk == vk::kLWin || vk == vk::kRWin;
}

bool isShiftOrCapsKey(uint32_t vk) {
  return vk == vk::kShift || vk == vk::kLShift || vk == vk::kRShift || vk == vk::kCapital;
}

// Keys that end whatever word the field had when the hook took it over.
bool isGateBoundary(const KeyEvent& key) {
  return key.kind == KeyClass::TabEnterEscape || key.kind == KeyClass::Navigation || key.kind == KeyClass::Chord ||
         (key.kind == KeyClass::Character && key.character == U' ');
}

// One object handles one key-down and is then gone; what must last lives in KeyRoadState. Pass
// lets the original key go on, while Swallow means that the session consumed it or that an
// injection has taken its place.
class Road {
 public:
  Road(KeyRoadState& state, ChunkPort& chunks, KeyRoadPort& port, const RoadKey& key)
      : s_(state), chunks_(chunks), port_(port), key_(key), sink_(key.backspaceScan) {}

  HookAction run() {
    if (!s_.direct || s_.suspended) {
      // Keys pass unseen from here on, so the remembered words may no longer match the text before
      // the caret.
      forgetRecentWords(s_.recentWords);
      return HookAction::Pass;
    }
    if (key_.injected) {
      // Waiting chunks are flushed before the foreign event passes, so it does not overtake them.
      // The session is reset because that event may change the field in ways the session does not
      // follow.
      flushPendingChunks(s_.pendingChunks, chunks_, KeyInputs(), "other synthetic input");
      chunks_.resetHookSession();
      return HookAction::Pass;
    }
    event_ = classifyKey(key_.pressed.virtualKey, key_.modifiers);
    // This comes before the handover, so that pressing Shift for a capital does not use up a
    // pending adoption.
    if (event_.kind == KeyClass::ModifierAlone || event_.kind == KeyClass::NotTyped) return modifierOrFunctionKey();
    adoptHandover();
    // Until a boundary key arrives, the field may hold the start of a word the session never saw.
    // The boundary itself also goes past untouched, and typing begins with the key after it.
    if (!s_.wordStartSeen) {
      if (isGateBoundary(event_)) s_.wordStartSeen = 1;
      return leaveWordAlone();
    }
    // A word already in the session goes on through it even after Vietnamese is switched off; the
    // setting is asked just when no word is open.
    if (!sessionHasWord(s_.session) && !port_.vietnameseOn()) return leaveWordAlone();
    // An adopted word still waiting for its screen fix is shortened in the model, and the real
    // Backspace goes on to the field.
    if (event_.kind == KeyClass::Backspace && s_.wordModel.active) {
      modelBackspace(s_.wordModel, s_.session);
      return passBehindChunks();
    }
    const BackspaceReopen reopen = onBackspaceReopenWord(s_.recentWords, event_, s_.session);
    // The session is still told of the key, though the Backspace itself goes to the application
    // and removes the character there.
    if (reopen == BackspaceReopen::TerminatorForgotten) {
      passKey(s_.session, event_);
      return passBehindChunks();
    }
    if (reopen == BackspaceReopen::WordReopened) {
      log("backspace: last word reopened");
      return passBehindChunks();
    }
    return throughSession();
  }

 private:
  HookAction modifierOrFunctionKey() {
    const uint32_t vk = key_.pressed.virtualKey;
    if (event_.kind == KeyClass::NotTyped || isAltOrWinKey(vk)) forgetRecentWords(s_.recentWords);
    if (!s_.pendingChunks.waiting() || isShiftOrCapsKey(vk)) return HookAction::Pass;
    // The key may act on the corrected text (a function key, AltGr): it follows the chunks.
    sink_.pushPressedKey(key_.pressed);
    const SendResult sent = flushPendingChunks(s_.pendingChunks, chunks_, sink_.events(), "modifier / function key");
    // With nothing sent the original key has to pass. Otherwise the copy in the sink stands in for
    // it, and passing both could make the key act twice.
    return sent == SendResult::NoneSent ? HookAction::Pass : HookAction::Swallow;
  }

  void adoptHandover() {
    WordModel& model = s_.wordModel;
    if (!model.pending) return;
    if (!port_.vietnameseOn()) {
      // With Vietnamese off the pending handover is dropped, so it is not applied to some later
      // word when typing comes back on.
      resetHandoverAdoption(model);
      return;
    }
    const AdoptResult result = adoptHandoverWord(model, port_.typedWord(), event_, s_.session);
    // A definite answer opens the gate in run() for this very key. Unknown leaves the gate as it
    // was, so a closed one still waits for a boundary.
    if (result != AdoptResult::Unknown) s_.wordStartSeen = 1;
    forgetRecentWords(s_.recentWords);
    const char* outcome = result == AdoptResult::None      ? "none, typing from this key"
                          : result == AdoptResult::Unknown ? "unknown, waiting for a boundary"
                          : model.active                   ? "adopted (screen fixed with this key)"
                                                           : "adopted";
    log(std::string("TIP handover: word in progress ") + outcome);
  }

  HookAction leaveWordAlone() {
    forgetRecentWords(s_.recentWords);
    resetHandoverAdoption(s_.wordModel);
    return passBehindChunks();
  }

  HookAction throughSession() {
    bool fixTaken = false;
    if (s_.wordModel.active) {
      const ScreenFix fix = takeScreenFix(s_.wordModel);
      // The fix enters the sink before the session handles the key, so its backspaces go out first
      // and the session's own edit lands on the corrected text.
      sink_.replaceBeforeCaret(fix.rawTail, fix.modelTail);
      fixTaken = true;
    }
    if (wantsKey(s_.session, event_)) {
      const bool consumed = processKey(s_.session, event_, sink_);
      // With events in the sink, even if they come just from the fix, the key has to travel with
      // them. An empty sink leaves nothing to inject, and consumed alone decides.
      if (!sink_.events().empty()) return inject(consumed);
      noteKeyForRecentWords(s_.recentWords, event_, s_.session, true, consumed, false);
      return consumed ? HookAction::Swallow : passBehindChunks();
    }
    passKey(s_.session, event_);
    if (fixTaken) {
      forgetRecentWords(s_.recentWords);
      // The session did not want this key, but the fix must reach the field before it, so both
      // leave in one batch.
      if (!sink_.events().empty()) return inject(false);
      noteKeyForRecentWords(s_.recentWords, event_, s_.session, true, false, false);
    } else {
      noteKeyForRecentWords(s_.recentWords, event_, s_.session, false, false, false);
    }
    return passBehindChunks();
  }

  HookAction inject(bool consumed) {
    // A key the session did not consume is added behind its edit, since passing the original would
    // let it arrive apart from the injected events. Characters go as Unicode, while keys such as
    // Enter need their virtual key to act.
    if (!consumed) {
      if (event_.kind == KeyClass::Character) {
        sink_.pushCharacterKey(event_.character);
      } else {
        sink_.pushPressedKey(key_.pressed);
      }
    }
    const KeyInputs& events = sink_.events();
    // Nothing of this edit has been sent at this check or the two after it, so the original key
    // can pass. The session is reset because it already counts an edit that the field will never
    // show.
    if (!s_.rateBreaker.allow(port_.now(), uint32_t(events.size()))) {
      dropPendingChunks(s_.pendingChunks, chunks_, "rate breaker");
      chunks_.resetHookSession();
      return HookAction::Pass;
    }
    if (!chunks_.targetIsForeground()) {
      dropPendingChunks(s_.pendingChunks, chunks_, "foreground changed");
      chunks_.resetHookSession();
      log("foreground changed before injection: edit dropped, word reset");
      return HookAction::Pass;
    }
    // A held Ctrl would turn the injected Backspace into Ctrl+Backspace, which deletes a whole
    // word in many fields.
    if (chunks_.modifierHeld()) {
      chunks_.resetHookSession();
      log("modifier held at injection: edit dropped, word reset");
      return HookAction::Pass;
    }
    const unsigned keyClass = unsigned(event_.kind);
    if (s_.sunAwtTarget) {
      const SendResult result = splitCorrection(s_.pendingChunks, chunks_, events);
      if (port_.logging()) {
        log("split correction: " + std::to_string(sink_.backspaces()) + " backspaces, " +
            std::to_string(sink_.units()) + " units, " + std::to_string(s_.pendingChunks.chunks.size()) +
            " chunk(s) waiting, key class " + std::to_string(keyClass));
      }
      // With nothing sent the key is still the user's to deliver. Other results swallow it,
      // because at least part of the batch may be out or waiting with the key in it.
      if (result == SendResult::NoneSent) return HookAction::Pass;
      if (result == SendResult::Sent) {
        noteKeyForRecentWords(s_.recentWords, event_, s_.session, true, consumed, true);
        // The field can be compared with the word just when no chunk is waiting; before that it
        // would show a half-made correction.
        if (!s_.pendingChunks.waiting()) chunks_.requestEchoVerifyForWord();
      }
      return HookAction::Swallow;
    }
    const size_t sent = chunks_.sendInputs(events);
    if (port_.logging()) {
      log("SendInput " + std::to_string(sent) + "/" + std::to_string(events.size()) + " events (" +
          std::to_string(sink_.backspaces()) + " backspaces, " + std::to_string(sink_.units()) +
          " units) key class " + std::to_string(keyClass));
    }
    // A complete send is the one case in which the session and the field should agree, so the word
    // is noted and the echo check requested here.
    if (sent >= events.size()) {
      noteKeyForRecentWords(s_.recentWords, event_, s_.session, true, consumed, true);
      chunks_.requestEchoVerifyForWord();
      return HookAction::Swallow;
    }
    chunks_.resetHookSession();
    chunks_.stopDirectAfterRefusal();
    // If 0 of 6 events went out, the key passes as typed. If 3 of 6 did, it is swallowed, because
    // the field is already partly edited and the key may be among those sent.
    return sent == 0 ? HookAction::Pass : HookAction::Swallow;
  }

  HookAction passBehindChunks() {
    // Keys that leave the session unedited take this way out, so a key typed while chunks are
    // waiting is handled in order with them.
    return passKeyBehindChunks(s_.pendingChunks, chunks_, key_.pressed, event_);
  }

  void log(std::string_view line) {
    if (port_.logging()) port_.log(line);
  }

  KeyRoadState& s_;
  ChunkPort& chunks_;
  KeyRoadPort& port_;
  const RoadKey& key_;
  InputEventSink sink_;
  KeyEvent event_;
};

}  // namespace

HookAction directKeyRoad(KeyRoadState& state, ChunkPort& chunks, KeyRoadPort& port, const RoadKey& key) {
  // The object lives just for this expression, so the references it holds to the caller's state,
  // ports and key stay valid throughout.
  return Road(state, chunks, port, key).run();
}

}  // namespace sln::direct
