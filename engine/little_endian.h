// Little-endian integers read from byte buffers at any alignment (model files,
// quantised blocks, WAV headers). The engine runs only on little-endian
// machines, so a plain copy is the whole conversion.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace mvw {

static_assert(std::endian::native == std::endian::little, "stored integers are read in place");

inline uint16_t load_u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint32_t load_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace mvw
