#pragma once

struct CNetThreadHandle;

// The callbacks a connection gives the session cipher library; the context is
// the connection's address.

// Writes every byte on the connection's socket (nothing without a socket).
void OnCipherSend(const char* bytes, int count, void* context);

// Queues one decrypted message with CR LF as one item and logs it; an empty
// message is dropped. The length is not used: a message is a text.
void OnCipherMessage(const char* text, int length, void* context);

// The receive thread's hand-off: pushes the `count` bytes in h.buffer (a zero
// after them) into the connection's session. The messages it completes are
// queued for h's engine and connection id. Throws what the library throws.
void PushReceivedToCipher(CNetThreadHandle& h, int count);
