#pragma once

#include <cstdint>
#include <initializer_list>

#include "kestrix/DataStore.h"

// Every parser that sets replyState does it through KxSetReplyState, so the
// store keeps, besides the kind of the last reply, the place of the last reply
// of every kind in the sequence of applied replies. A blocking call notes the
// sequence before its request goes out and then asks only about replies
// applied after that mark.

// Records that a reply of kind was applied: replyState = kind, the sequence
// advances and the kind remembers its place. An error reply (kind 1) also keeps
// the error code and text the store holds at this moment, so an error parser
// calls this after publishing them. Takes storeLock (recursive: a parser may
// already hold it). Kinds outside 1..14 set replyState only.
void KxSetReplyState(CDataStore& store, int kind);

// The sequence number of the last reply applied so far; under storeLock.
uint64_t KxReplyMark(CDataStore& store);

// Of kinds, the one whose last reply was applied latest after mark; 0 when
// none of them was applied after it. The caller holds storeLock.
int KxLatestReplySince(const CDataStore& store, uint64_t mark, std::initializer_list<int> kinds);
