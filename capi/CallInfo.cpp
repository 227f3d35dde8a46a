/*
 * Gathers the result of one call in a private kx_call_info and copies it to the host's struct at
 * the end. Refuse and Take both finish in Set, which writes the outcome and its texts, while the
 * refusal, order numbers and time are written only where they apply. Publish comes last and writes
 * no more than the size the host states, so hosts built with a shorter struct keep working.
 */
#include "capi/CallInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "capi/LastError.h"
#include "capi/SizedStruct.h"

namespace {

// The C interface names the engine's outcome and refusal vocabularies with its own prefix.
constexpr int kSameValue[][2] = {
    {KX_ANSWERED, KX_OUTCOME_ANSWERED},
    {KX_REJECTED, KX_OUTCOME_REJECTED},
    {KX_SERVER_ERROR, KX_OUTCOME_SERVER_ERROR},
    {KX_NO_ANSWER, KX_OUTCOME_NO_ANSWER},
    {KX_REFUSED, KX_OUTCOME_REFUSED},
    {KX_OFFLINE, KX_OUTCOME_OFFLINE},
    {KX_STOPPED, KX_OUTCOME_STOPPED},
    {KX_PARTIAL, KX_OUTCOME_PARTIAL},
    {KX_REASON_NONE, KX_REFUSAL_NONE},
    {KX_REASON_UNKNOWN_TYPE, KX_REFUSAL_UNKNOWN_TYPE},
    {KX_REASON_WRONG_CLASS, KX_REFUSAL_WRONG_CLASS},
    {KX_REASON_MISSING_VALUE, KX_REFUSAL_MISSING_VALUE},
    {KX_REASON_UNSAFE_VALUE, KX_REFUSAL_UNSAFE_VALUE},
    {KX_REASON_NOT_STARTED, KX_REFUSAL_NOT_STARTED},
    {KX_REASON_INTERNAL, KX_REFUSAL_INTERNAL},
    {KX_REASON_BUSY, KX_REFUSAL_BUSY},
    {KX_REASON_SEND_QUEUE_FULL, KX_REFUSAL_SEND_QUEUE_FULL},
};

// Evaluated at compile time. Take passes the engine's kinds and refusals on as plain numbers, so a
// value that differs must stop the build and not reach a host with another meaning.
constexpr bool AllSame() {
    for (const auto& pair : kSameValue)
        if (pair[0] != pair[1]) return false;
    return true;
}
static_assert(AllSame(), "a kx_outcome or kx_refusal value differs from the engine's");

// Where each field of kx_call_info after its size ends, in layout order
// (capi/SizedStruct.h): a host never gets part of a text without its
// terminator, nor part of a number.
#define KX_FIELD_END(field) KXC_FIELD_END(kx_call_info, field)
constexpr size_t kFieldEnds[] = {
    KX_FIELD_END(outcome),     KX_FIELD_END(code),    KX_FIELD_END(text),       KX_FIELD_END(order_count),
    KX_FIELD_END(orders),      KX_FIELD_END(refusal), KX_FIELD_END(elapsed_ms),
};
#undef KX_FIELD_END
// A field added at the end of the struct without an entry above stops the build here.
static_assert(kFieldEnds[std::size(kFieldEnds) - 1] == sizeof(kx_call_info), "a kx_call_info field is not listed");

constexpr const char* kNotOnline = "the SSM or ITS server is not online";
constexpr const char* kNoAnswer = "no answer within the time limit";
constexpr const char* kStopped = "the engine was stopped during the wait";

template <size_t N>
void CopyText(char (&to)[N], std::string_view text) {
    // One byte is kept for the terminator: a text of 10 characters going into an array of 8 is cut
    // to 7.
    const size_t length = std::min(text.size(), N - 1);
    if (length != 0) std::memcpy(to, text.data(), length);  // an empty view may hold no pointer at all
    to[length] = '\0';
}

// A text of the engine's outcome, which always ends within its array.
template <size_t N>
std::string_view View(const char (&text)[N]) {
    // The length is bounded by N, so the read stays inside the array.
    return {text, strnlen(text, N)};
}

}  // namespace

// Leaves refusal, orders and time as they are, so callers may fill those before or after it.
// Returning the outcome lets them record and return in one statement.
int KxCCallInfo::Set(int outcome, std::string_view code, std::string_view text) {
    m_info.outcome = outcome;
    CopyText(m_info.code, code);
    CopyText(m_info.text, text);
    return outcome;
}

// Any outcome other than offline or stopped sets the last error to KX_E_REFUSED.
int KxCCallInfo::Refuse(int outcome, const char* reason, int refusal) {
    KxCFail(outcome == KX_OFFLINE ? KX_E_OFFLINE : outcome == KX_STOPPED ? KX_E_STOPPED : KX_E_REFUSED, reason);
    m_info.refusal = refusal;
    return Set(outcome, {}, reason);
}

int KxCCallInfo::Take(const KxOutcome& outcome) {
    m_info.elapsed_ms = outcome.elapsedMs;
    // Keeps the loop inside the arrays: a count of -1 becomes 0, and one above KX_MAX_ORDERS
    // becomes KX_MAX_ORDERS.
    m_info.order_count = std::clamp(outcome.orderCount, 0, static_cast<int>(KX_MAX_ORDERS));
    for (int i = 0; i < m_info.order_count; ++i) CopyText(m_info.orders[i], View(outcome.orderNo[i]));
    switch (outcome.kind) {
        case KX_OUTCOME_REFUSED: {
            // Only the outcome becomes stopped; the refusal still says that the engine was not
            // started.
            const int outcomeKind = outcome.refusal == KX_REFUSAL_NOT_STARTED ? KX_STOPPED : KX_REFUSED;
            return Refuse(outcomeKind, KxRefusalText(outcome.refusal), outcome.refusal);
        }
        case KX_OUTCOME_OFFLINE:
            return Refuse(KX_OFFLINE, kNotOnline);
        case KX_OUTCOME_NO_ANSWER:
            return Set(KX_NO_ANSWER, {}, kNoAnswer);
        case KX_OUTCOME_STOPPED:
            return Set(KX_STOPPED, {}, kStopped);
        default:
            // Answered, rejected, server error and partial arrive here and keep the engine's code
            // and text.
            return Set(outcome.kind, View(outcome.code), View(outcome.text));
    }
}

void KxCCallInfo::Publish(kx_call_info* host) const {
    if (host == nullptr) return;
    const size_t shared = KxCWholeFields(kFieldEnds, host->size);
    constexpr size_t kFirst = sizeof host->size;
    // Nothing beyond the size field fits, and the subtraction below would wrap if shared were
    // smaller than kFirst.
    if (shared <= kFirst) return;
    // Copying starts after the size field, so the host's own size stays as it set it and is not
    // replaced by the zero in m_info.
    std::memcpy(reinterpret_cast<char*>(host) + kFirst, reinterpret_cast<const char*>(&m_info) + kFirst,
                shared - kFirst);
}

extern "C" {

// Gives the same text that Take records for a refusal by the engine.
KX_C_API const char* KX_CALL kx_refusal_name(int refusal) { return KxRefusalText(refusal); }

}  // extern "C"
