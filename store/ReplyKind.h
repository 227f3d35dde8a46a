#pragma once

// The kinds of reply the parsers apply. The store's replyState holds the kind
// of the last reply applied (none after a reset); a blocking call ends on the
// kind its action names, on an error or on a rejected order.
enum KxReplyKind : int {
    kReplyNone = 0,
    kReplyError = 1,
    kReplySession = 2,
    kReplyPosition = 3,
    kReplyAccount = 4,  // an account summary or an account image
    kReplyHistory = 5,
    kReplyUpdate = 6,
    kReplyOrderImage = 7,
    kReplyPassword = 8,
    kReplyCustomQuery = 9,
    kReplyBodData = 10,
    kReplyFills = 11,
    kReplyRejectedOrder = 12,
    kReplyCalculation = 13,
    kReplySessionIts = 14,
};

// One past the highest kind.
inline constexpr int kReplyKindCount = 15;
