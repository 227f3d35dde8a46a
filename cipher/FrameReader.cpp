/*
 * Converts a message length to and from four header bytes, highest first: 300 becomes 00 00 01 2C.
 */
#include "cipher/FrameReader.h"

void CFrameReader::EncodeHeader(std::size_t length, unsigned char header[4]) {
    header[0] = static_cast<unsigned char>(length >> 24);
    header[1] = static_cast<unsigned char>(length >> 16);
    header[2] = static_cast<unsigned char>(length >> 8);
    header[3] = static_cast<unsigned char>(length);
}

std::size_t CFrameReader::DecodeHeader(const char* header) {
    // Read as unsigned, because a signed char of 0x80 or more would not convert to its byte value.
    const auto* bytes = reinterpret_cast<const unsigned char*>(header);
    return (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) | (std::size_t{bytes[2]} << 8) |
           std::size_t{bytes[3]};
}
