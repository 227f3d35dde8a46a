#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/CipherError.h"

// Cuts the decrypted byte stream into messages. Each message travels as a
// 4-byte big-endian length followed by that many bytes; a length above
// kMaxFrame is a protocol error. Bytes may arrive in slices of any size.
class CFrameReader {
public:
    static constexpr std::size_t kMaxFrame = std::size_t{1} << 20;

    // Appends bytes and calls sink(const char* text, int length) once per
    // complete message, in order; the text is zero-terminated. Throws
    // CipherError when a frame announces more than kMaxFrame bytes.
    template <class Sink>
    void Feed(const char* data, std::size_t count, Sink&& sink);

    // Forgets any partial frame (a new connection starts a new stream).
    void Reset() { m_buffer.clear(); }

    // Writes the 4-byte length header of a message of `length` bytes.
    static void EncodeHeader(std::size_t length, unsigned char header[4]);

private:
    static std::size_t DecodeHeader(const char* header);

    std::string m_buffer;   // received bytes not yet consumed
    std::string m_message;  // the message handed to the sink, kept to reuse its storage
};

template <class Sink>
void CFrameReader::Feed(const char* data, std::size_t count, Sink&& sink) {
    m_buffer.append(data, count);
    std::size_t offset = 0;
    // Consumed bytes are dropped once per call, not once per message.
    struct Consume {
        std::string& buffer;
        std::size_t& offset;
        ~Consume() { buffer.erase(0, offset); }
    } consume{m_buffer, offset};
    while (m_buffer.size() - offset >= 4) {
        const std::size_t length = DecodeHeader(m_buffer.data() + offset);
        if (length > kMaxFrame) {
            offset = m_buffer.size();
            throw CipherError("frame of " + std::to_string(length) + " bytes exceeds the limit");
        }
        if (m_buffer.size() - offset - 4 < length) break;
        m_message.assign(m_buffer, offset + 4, length);
        offset += 4 + length;
        sink(m_message.c_str(), static_cast<int>(length));
    }
}
