// Little- and big-endian numbers in byte buffers, for the binary GIS files (.shp, .shx, .dbf).
//
// A shapefile mixes both byte orders inside one record, so records are composed and taken apart
// in memory with these helpers and moved to and from the file in whole blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gm::gis::bytes {

using Buffer = std::vector<unsigned char>;

// Byte 0 is the least significant, so the bytes 01 02 03 04 give 0x04030201.
inline std::uint32_t loadU32LE(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Byte 0 is the most significant, so the bytes 01 02 03 04 give 0x01020304; shapefiles use this
// order for some integers in a record.
inline std::uint32_t loadU32BE(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
// The unsigned bits are reinterpreted as a signed value (modular since C++20), so the bytes FF FF
// FF FF give -1 in either order.
inline std::int32_t int32LE(const unsigned char* p) { return static_cast<std::int32_t>(loadU32LE(p)); }
inline std::int32_t int32BE(const unsigned char* p) { return static_cast<std::int32_t>(loadU32BE(p)); }
// The shift happens after promotion to int, so it cannot overflow; the result is at most 0xFFFF.
inline std::uint16_t uint16LE(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// The low word comes from bytes 0..3 and the high word from bytes 4..7; bit_cast then reads the 64
// bits as the host's double without any conversion.
inline double doubleLE(const unsigned char* p) {
    std::uint64_t u =
        static_cast<std::uint64_t>(loadU32LE(p)) | (static_cast<std::uint64_t>(loadU32LE(p + 4)) << 32);
    return std::bit_cast<double>(u);
}

inline void storeU32LE(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
inline void storeU32BE(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
// This is the inverse of doubleLE: the low 32 bits go to bytes 0..3 and the high 32 bits to bytes
// 4..7.
inline void storeDoubleLE(unsigned char* p, double v) {
    std::uint64_t u = std::bit_cast<std::uint64_t>(v);
    storeU32LE(p, static_cast<std::uint32_t>(u));
    storeU32LE(p + 4, static_cast<std::uint32_t>(u >> 32));
}

// Appending to a buffer.
inline void putByte(Buffer& b, unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
// The buffer grows first and is written in place; data() is taken after resize because the resize
// may move the storage.
inline void putInt32LE(Buffer& b, std::int32_t v) {
    std::size_t at = b.size();
    b.resize(at + 4);
    storeU32LE(b.data() + at, static_cast<std::uint32_t>(v));
}
inline void putInt32BE(Buffer& b, std::int32_t v) {
    std::size_t at = b.size();
    b.resize(at + 4);
    storeU32BE(b.data() + at, static_cast<std::uint32_t>(v));
}
// The low byte goes first, so 0x1234 appends 34 12.
inline void putUint16LE(Buffer& b, std::uint16_t v) {
    putByte(b, v & 0xFFu);
    putByte(b, v >> 8);
}
inline void putDoubleLE(Buffer& b, double v) {
    std::size_t at = b.size();
    b.resize(at + 8);
    storeDoubleLE(b.data() + at, v);
}
// Appends n zero bytes, for reserved or padding fields of a header.
inline void putZeros(Buffer& b, std::size_t n) { b.resize(b.size() + n, 0); }

}  // namespace gm::gis::bytes
