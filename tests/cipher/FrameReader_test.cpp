#include "cipher/FrameReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Frame(const std::string& message) {
    unsigned char header[4];
    CFrameReader::EncodeHeader(message.size(), header);
    return std::string(reinterpret_cast<const char*>(header), 4) + message;
}

struct Collector {
    std::vector<std::string> messages;
    void operator()(const char* text, int length) {
        EXPECT_EQ(text[length], '\0');
        EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(length));
        messages.emplace_back(text, static_cast<std::size_t>(length));
    }
};

TEST(FrameReader, EveryCutOfTheStreamGivesTheSameMessages) {
    const std::vector<std::string> expected = {"ab", "", std::string(300, 'x'), "tail"};
    std::string stream;
    for (const std::string& m : expected) stream += Frame(m);
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        for (std::size_t second = cut; second <= stream.size(); second += 7) {
            CFrameReader reader;
            Collector sink;
            reader.Feed(stream.data(), cut, sink);
            reader.Feed(stream.data() + cut, second - cut, sink);
            reader.Feed(stream.data() + second, stream.size() - second, sink);
            ASSERT_EQ(sink.messages, expected) << "cuts at " << cut << " and " << second;
        }
    }
}

TEST(FrameReader, LengthAboveTheLimitIsRefusedOnceTheHeaderIsComplete) {
    CFrameReader reader;
    Collector sink;
    const std::string frames = Frame("ok") + std::string("\x00\x10\x00\x01", 4);  // 1 MiB + 1
    reader.Feed(frames.data(), frames.size() - 1, sink);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"ok"});
    EXPECT_THROW(reader.Feed(frames.data() + frames.size() - 1, 1, sink), CipherError);
}

TEST(FrameReader, LengthAtTheLimitIsAccepted) {
    CFrameReader reader;
    Collector sink;
    const std::string frame = Frame(std::string(CFrameReader::kMaxFrame, 'z'));
    reader.Feed(frame.data(), frame.size(), sink);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].size(), CFrameReader::kMaxFrame);
}

TEST(FrameReader, ResetDropsAPartialFrame) {
    CFrameReader reader;
    Collector sink;
    const std::string first = Frame("lost");
    reader.Feed(first.data(), first.size() - 1, sink);
    reader.Reset();
    const std::string second = Frame("kept");
    reader.Feed(second.data(), second.size(), sink);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"kept"});
}

}  // namespace
