// What the text tools need from key injection and the integrity reading, behind small interfaces
// the direct-typing code replaces later; the defaults are plain SendInput and token queries.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/injection_marker.h"

namespace sln::app {

inline constexpr ULONG_PTR kInjectedKeyMark = sln::kInjectionMarker;  // the hook and the text service let it pass

class ToolKeyInjector {
 public:
  virtual ~ToolKeyInjector() = default;
  // Ctrl down, key down, key up, Ctrl up in one SendInput; true when all four were accepted.
  virtual bool sendCtrlChord(WORD key) = 0;
};

class IntegrityReader {
 public:
  virtual ~IntegrityReader() = default;
  // The mandatory-label RID of a process (0: this one); false when it cannot be read.
  virtual bool readIntegrityLevel(DWORD processId, DWORD& rid) = 0;
};

class SendInputKeyInjector : public ToolKeyInjector {
 public:
  bool sendCtrlChord(WORD key) override;
};

class TokenIntegrityReader : public IntegrityReader {
 public:
  bool readIntegrityLevel(DWORD processId, DWORD& rid) override;
};

}  // namespace sln::app
