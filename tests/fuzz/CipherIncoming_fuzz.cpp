// The incoming side of the session cipher library on bytes no honest peer
// sent. The first byte picks the case and the size of the slices the bytes
// arrive in (1 to 51); the rest is the bytes:
//   0  a started client session receives them as its server's answer;
//   1  a server session receives them as a client's first bytes;
//   2  both sides of an established session receive them;
//   3  a client hello, its bytes changed by XOR with them, reaches a server;
//   4  a server's first answer, changed the same way, reaches its client.
// Whatever arrives, a session only ever throws CipherError, keeps failing
// once it has failed, hands out no message the peer did not send, and a new
// connection on it works again. Leaks show under the sanitizers.
#include <memory>
#include <string>
#include <string_view>

#include "cipher/SessionCipher.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/CipherSessionPair.h"
#include "tests/support/TestServerIdentity.h"

namespace {

constexpr std::string_view kLine = "image|ORD_1|6|100001|";

// The test server's identity, made once, with the client side trusting it.
const TestServerIdentity& Identity() {
    static const bool trusted = [] {
        CipherSetTrustPem(SharedTestServerIdentity().certs.caPem);
        CipherSetServerName("127.0.0.1");
        return true;
    }();
    (void)trusted;
    return SharedTestServerIdentity();
}

// Pushes the bytes in slices; true when the session threw CipherError. Any
// other exception escapes and ends the run.
bool Push(void* session, std::string_view bytes, size_t slice) {
    try {
        for (size_t at = 0; at < bytes.size(); at += slice) {
            const std::string_view piece = bytes.substr(at, slice);
            KX_FUZZ_CHECK(PushIncomingMsg(session, piece.data(), static_cast<int>(piece.size())));
        }
    } catch (const CipherError&) {
        return true;
    }
    return false;
}

// A failed session refuses everything until it is started again.
void ExpectStillFailing(void* session) {
    bool threw = false;
    try {
        PushIncomingMsg(session, "x", 1);
    } catch (const CipherError&) {
        threw = true;
    }
    KX_FUZZ_CHECK(threw);
}

// One message each way over the pair must arrive intact.
void ExpectWorking(CCipherSessionPair& pair) {
    const size_t clientHad = pair.client.messages.size();
    const size_t serverHad = pair.server.messages.size();
    KX_FUZZ_CHECK(PushOutgoingMsg(pair.client.session, kLine.data(), static_cast<int>(kLine.size())));
    KX_FUZZ_CHECK(pair.Pump());
    KX_FUZZ_CHECK(PushOutgoingMsg(pair.server.session, kLine.data(), static_cast<int>(kLine.size())));
    KX_FUZZ_CHECK(pair.Pump());
    KX_FUZZ_CHECK(pair.server.messages.size() == serverHad + 1 && pair.server.messages.back() == kLine);
    KX_FUZZ_CHECK(pair.client.messages.size() == clientHad + 1 && pair.client.messages.back() == kLine);
}

void Reconnect(CCipherSessionPair& pair) {
    pair.RenewServer();
    pair.client.outbox.clear();
    pair.client.error.clear();
    StartSession(pair.client.session);
    KX_FUZZ_CHECK(pair.Pump());
    ExpectWorking(pair);
}

void Xor(std::string& target, std::string_view mask) {
    for (size_t i = 0; i < target.size() && i < mask.size(); ++i) target[i] ^= mask[i];
}

// A lone session given the bytes: it may fail, but never hands out a message.
void Lone(bool server, std::string_view bytes, size_t slice) {
    CCipherSessionPair pair(Identity().identity);
    CCipherSessionPair::Side& side = server ? pair.server : pair.client;
    if (!server) StartSession(pair.client.session);
    if (Push(side.session, bytes, slice)) ExpectStillFailing(side.session);
    KX_FUZZ_CHECK(side.messages.empty());
    Reconnect(pair);
}

void Established(std::string_view bytes, size_t slice) {
    CCipherSessionPair pair(Identity().identity);
    StartSession(pair.client.session);
    KX_FUZZ_CHECK(pair.Pump());
    for (CCipherSessionPair::Side* side : {&pair.client, &pair.server}) {
        if (Push(side->session, bytes, slice)) ExpectStillFailing(side->session);
        KX_FUZZ_CHECK(side->messages.empty());  // no forged record is taken
    }
    Reconnect(pair);
}

// A handshake whose first flight (the client's or the server's) was changed
// on the way either fails with CipherError or ends in a working session.
void Damaged(bool serverFlight, std::string_view mask, size_t slice) {
    CCipherSessionPair pair(Identity().identity);
    StartSession(pair.client.session);
    std::string hello;
    hello.swap(pair.client.outbox);
    if (!serverFlight) Xor(hello, mask);
    if (Push(pair.server.session, hello, slice)) {
        Reconnect(pair);
        return;
    }
    std::string answer;
    answer.swap(pair.server.outbox);
    if (serverFlight) Xor(answer, mask);
    if (Push(pair.client.session, answer, slice)) {
        Reconnect(pair);
        return;
    }
    KX_FUZZ_CHECK(pair.client.messages.empty() && pair.server.messages.empty());
    if (pair.Pump(slice)) {
        // Taken as it came: a line must then arrive intact, or not at all when
        // one side still waits for bytes the change made it expect.
        KX_FUZZ_CHECK(PushOutgoingMsg(pair.client.session, kLine.data(), static_cast<int>(kLine.size())));
        if (pair.Pump(slice) && !pair.server.messages.empty()) {
            KX_FUZZ_CHECK(pair.server.messages.size() == 1 && pair.server.messages[0] == kLine);
            ExpectWorking(pair);
            return;
        }
    }
    KX_FUZZ_CHECK(pair.client.messages.empty() && pair.server.messages.empty());
    Reconnect(pair);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 5;
    const size_t slice = 1 + data[0] / 5;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (kind) {
        case 0: Lone(false, bytes, slice); break;
        case 1: Lone(true, bytes, slice); break;
        case 2: Established(bytes, slice); break;
        case 3: Damaged(false, bytes, slice); break;
        default: Damaged(true, bytes, slice); break;
    }
    return 0;
}
