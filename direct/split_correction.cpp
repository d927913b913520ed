// The chunk queue of split correction and its sends, drops and flushes.
#include "direct/split_correction.h"

#include <string>

#include "core/debug_log.h"
#include "direct/input_event_sink.h"

namespace sln::direct {
namespace {

// Sends corrections as a series of chunks, so that a window gets short bursts instead of one long
// one. splitCorrection cuts the events, sends the first part at once or queues behind what waits,
// and onChunkTimer sends one further chunk per tick. flushPendingChunks and dropPendingChunks end
// the wait early, by sending or by forgetting. All sends pass through sendChunk, and the timer is
// kept on only while the queue holds something.
void logHook(const std::string& line) {
  if (debugLogEnabled()) logLine("hook", line);
}

}  // namespace

SendResult sendChunk(PendingChunks& pending, ChunkPort& port, const KeyInputs& events) {
  if (events.empty()) return SendResult::Sent;
  const size_t sent = port.sendInputs(events);
  if (sent >= events.size()) return SendResult::Sent;
  if (debugLogEnabled())
    logLinef("hook", "SendInput %zu/%zu events (split correction)", sent, events.size());
  // The field now lacks part of the edit, so the later chunks would land on text they were not
  // made for. The session is reset because its word no longer matches the field either.
  pending.chunks.clear();
  port.setChunkTimer(false);
  port.resetHookSession();
  port.stopDirectAfterRefusal();
  return sent > 0 ? SendResult::PartSent : SendResult::NoneSent;
}

SendResult splitCorrection(PendingChunks& pending, ChunkPort& port, const KeyInputs& events) {
  const bool waitingBefore = pending.waiting();
  std::deque<KeyInputs> parts;
  // Split as if the events followed the last waiting chunk: when they continue it, their
  // first part joins it; when they open a new chunk, it waits on its own.
  bool afterPlain = waitingBefore && !pending.chunks.back().empty() &&
                    !isUnicodeKeyEvent(pending.chunks.back().back());
  // Taken before the loop, which overwrites afterPlain with the state after its last event.
  const bool firstOpensChunk = afterPlain && !events.empty() && isUnicodeKeyEvent(events.front());
  for (const KeyInput& input : events) {
    const bool unicode = isUnicodeKeyEvent(input);
    // A new part starts where a Unicode event follows a plain one. With B for a plain key and U
    // for a Unicode one, B B U U B U becomes B B, then U U B, then U.
    if (parts.empty() || (unicode && afterPlain)) parts.emplace_back();
    parts.back().push_back(input);
    afterPlain = !unicode;
  }
  KeyInputs now;
  if (!parts.empty()) {
    if (waitingBefore && firstOpensChunk) {
      pending.chunks.push_back(std::move(parts.front()));
    } else if (waitingBefore) {
      KeyInputs& last = pending.chunks.back();
      last.insert(last.end(), parts.front().begin(), parts.front().end());
    } else {
      now = std::move(parts.front());
    }
    parts.pop_front();
    for (KeyInputs& part : parts) pending.chunks.push_back(std::move(part));
  }
  // Switched on only when the queue goes from empty to waiting. It comes before the send, so that
  // a refusal in sendChunk, which empties the queue, also turns the timer off again.
  if (!waitingBefore && pending.waiting()) port.setChunkTimer(true);
  return sendChunk(pending, port, now);
}

void onChunkTimer(PendingChunks& pending, ChunkPort& port) {
  if (!pending.waiting()) {
    port.setChunkTimer(false);
    return;
  }
  if (!port.targetIsForeground()) {
    dropPendingChunks(pending, port, "foreground changed");
    return;
  }
  if (port.modifierHeld()) {
    dropPendingChunks(pending, port, "modifier held");
    return;
  }
  // Moved out of the queue first, since sendChunk may clear the queue while it still works with
  // the events.
  KeyInputs chunk = std::move(pending.chunks.front());
  pending.chunks.pop_front();
  if (!pending.waiting()) port.setChunkTimer(false);
  // The check is asked for only after the last chunk, because before that the field shows an
  // unfinished word.
  if (sendChunk(pending, port, chunk) == SendResult::Sent && !pending.waiting()) port.requestEchoVerifyForWord();
}

SendResult flushPendingChunks(PendingChunks& pending, ChunkPort& port, const KeyInputs& events,
                              std::string_view reason) {
  KeyInputs all;
  const bool waited = pending.waiting();
  for (KeyInputs& chunk : pending.chunks) all.insert(all.end(), chunk.begin(), chunk.end());
  pending.chunks.clear();
  port.setChunkTimer(false);
  if (waited) logHook("split correction: pending text sent at once (" + std::string(reason) + ")");
  if (!waited && events.empty()) return SendResult::Sent;
  all.insert(all.end(), events.begin(), events.end());
  const SendResult result = sendChunk(pending, port, all);
  if (result == SendResult::Sent) port.requestEchoVerifyForWord();
  return result;
}

void dropPendingChunks(PendingChunks& pending, ChunkPort& port, std::string_view reason) {
  if (!pending.waiting()) return;
  pending.chunks.clear();
  port.setChunkTimer(false);
  port.resetHookSession();
  logHook("split correction: pending text dropped, word reset (" + std::string(reason) + ")");
}

HookAction passKeyBehindChunks(PendingChunks& pending, ChunkPort& port, const PressedKey& pressed,
                               const KeyEvent& key) {
  if (!pending.waiting()) return HookAction::Pass;
  InputEventSink sink;
  if (key.kind == KeyClass::Character) {
    sink.pushCharacterKey(key.character);
  } else {
    sink.pushPressedKey(pressed);
  }
  // A partly accepted send also swallows the key: letting it through could repeat events that have
  // already arrived.
  if (key.kind == KeyClass::Chord) {
    // Nothing of chunks or key reached the field: the key may still go as typed.
    if (flushPendingChunks(pending, port, sink.events(), "shortcut") == SendResult::NoneSent) return HookAction::Pass;
    return HookAction::Swallow;
  }
  // Chunks are waiting here, so the key joins the queue and nothing is sent in this call.
  splitCorrection(pending, port, sink.events());
  return HookAction::Swallow;
}

}  // namespace sln::direct
