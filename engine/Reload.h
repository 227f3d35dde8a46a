#pragma once

#include <cstdint>

class CKestrix;

// How a reload after a login ended.
enum class KxReloadEnd {
    kDone,       // every query answered; the book, positions, fills and account are current
    kDropped,    // SSM or ITS dropped since the login: the reload stopped at once
    kNoAnswer,   // a query was not sent, or not answered within the engine's time limit
    kRefused,    // a query was answered with an error other than "no data" (130)
    kBusy,       // another blocking call held the engine's turn throughout the time limit
};

// What a finished reload found.
struct CReloadCounts {
    int live = 0;         // live orders in the book (waiting, working, partly filled)
    int unconfirmed = 0;  // of those, orders the server listed neither working nor finished
    int dropped = 0;      // finished orders of the history the book had no room for (its cap)
};

// Reloads what the server knows after a login: working orders, positions,
// account, history and fills of account, all sent at once and each waited
// for in its own right within the engine's time limit: positions and fills
// until their last page, the history until it has all its rows, the account
// until its summary; the working orders (images without a page count) are
// in once the positions' answer, sent after them, is. An error 130 ("no
// data") answers its own query only. Then the orders of the book the history
// lists as done are settled and the live ones no image confirmed are marked
// unconfirmed (CReloadWatch). Holds the outcome calls' turn throughout.
// dropsAtLogin is CEngineContext::drops as noted before the login: any drop
// counted after it ends the reload at once (kDropped).
KxReloadEnd KxReload(CKestrix& engine, const char* account, uint64_t dropsAtLogin, CReloadCounts& counts);

// The words for an end, for the log.
const char* KxReloadEndWords(KxReloadEnd end);

// One reload as a test or tool calls it: the live orders of the book after
// it, or -1 when it did not finish (KxReload with the drops as they are now).
// dropped, when given, gets how many finished orders of the history the book
// had no room for.
int KxReconcile(CKestrix& engine, const char* account, int* dropped = nullptr);
