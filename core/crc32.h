// CRC-32 (IEEE 802.3, reflected, polynomial 0xEDB88320) of the program's binary files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sln {

uint32_t crc32(const void* data, size_t length);

}  // namespace sln
