#pragma once

#include <cstdint>

class CKestrix;

// The wait of a blocking call, on a host thread. since is a KxReplyMark noted
// before the request went out. Waits on the engine's dispatch event in fixed
// slices of 3500 ms and ends when a reply of kind code, an error (1) or a
// rejected order (12) was applied after since, however many other replies came
// after it. Gives up (1) when a slice passed without a dispatched item and the
// engine's time limit has passed or its stop flag is set, when the engine is
// stopped meanwhile, and at once when its events are closed. 0 = a reply came.
int KxWaitForReply(CKestrix& engine, int code, uint64_t since);
