/*
 * Splits words and moves 16- and 32-bit values to and from buffers byte by byte, so neither the
 * host's byte order nor the pointer's alignment matters. The caller must provide the two or four
 * bytes.
 */
#pragma once

#include <cstdint>

inline uint8_t LowByte(uint16_t v) {
    return static_cast<uint8_t>(v);
}
inline uint8_t HighByte(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}

inline uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint16_t ReadBe16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t ReadLe32(const uint8_t* p) {
    /* Widened before the shift: a byte promotes to int, where 0x80 or more shifted by 24 would
       reach the sign bit. */
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
