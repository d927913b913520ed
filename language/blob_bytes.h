// Little-endian reads from a blob at any alignment, shared by the data readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sln {

inline uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t readU64(const uint8_t* p) {
  return uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32;
}

// 32-bit FNV-1a over every byte.
inline uint32_t fnv1a32(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 16777619u;
  }
  return h;
}

}  // namespace sln
