// The one way every per-user file is written: whole, to a temporary name, then moved over the old file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sln {

enum class AtomicWriteStatus : uint8_t {
  Written,
  CreateFailed,   // the temporary file could not be created
  WriteFailed,    // not every byte was written
  FlushFailed,
  ReplaceFailed,  // the move over the old file failed
};

// Writes bytes to path + ".tmp" (created anew, no sharing), flushes it when
// writeThrough is set, then replaces path with it (write-through when set). On any
// failure after the temporary file was created it is deleted, and path keeps its
// previous content.
[[nodiscard]] AtomicWriteStatus writeFileAtomically(std::wstring_view path, const uint8_t* bytes,
                                                    size_t size, bool writeThrough);

}  // namespace sln
