"""What lets an engine be awaited: its blocking calls on worker threads, its events handed to the loop.

``Engine``'s ``*_async`` methods (``login_async``, ``call_async``,
``send_async``, ``next_event_async``, ``events_async``, ...) and
``async with`` stand on this module. A blocking call runs on one of the
engine's own worker threads while the event loop goes on; the engine's
event hook wakes an awaiting reader with ``call_soon_threadsafe``.

Cancelling an awaited call never cuts a request in half:

- when the call had not yet reached a worker thread, the request is never
  sent (the ``CancelledError`` is all);
- once the call is under way, it runs to its end in its thread (the
  library sends a request whole or not at all, and waits for its answer
  within the time limit); its result is kept in ``Engine.unawaited_calls``,
  so an order placed by a cancelled await still tells its number.
"""

from __future__ import annotations

import asyncio
import collections
import concurrent.futures
import threading
from dataclasses import dataclass, field
from typing import Any, Callable, Optional, TypeVar

from kestrix.outcome import CallResult, Outcome, StoppedError

Result = TypeVar("Result")


@dataclass(frozen=True)
class UnawaitedCall:
    """A call whose await was cancelled while it ran: it ran to its end, and this is how it ended.

    ``request`` is the request type (``ActionType``, or ``ActionType.LOGIN``
    for a login), ``fields`` what it carried (a login's password left out);
    ``result`` the call's result, or ``error`` what it raised.
    """

    request: int
    fields: dict[str, Any] = field(default_factory=dict)
    result: Optional[CallResult] = None
    error: Optional[BaseException] = None


class CallThreads:
    """One engine's worker threads for awaited calls, and what the calls cancelled under way ended with."""

    KEPT = 100
    """Unawaited calls kept, the latest."""

    def __init__(self, workers: int) -> None:
        if isinstance(workers, bool) or not isinstance(workers, int) or workers < 1:
            raise ValueError("async_workers is an int of 1 or more")
        self._workers = workers
        self._lock = threading.Lock()
        self._pool: Optional[concurrent.futures.ThreadPoolExecutor] = None  # made on first use, under _lock
        self._closed = False  # under _lock: the engine is closed, no more calls
        self._unawaited: collections.deque[UnawaitedCall] = collections.deque(maxlen=self.KEPT)  # under _lock

    def _executor(self) -> concurrent.futures.ThreadPoolExecutor:
        with self._lock:
            if self._closed:
                raise StoppedError(CallResult(Outcome.STOPPED, text="the engine is closed"))
            if self._pool is None:
                self._pool = concurrent.futures.ThreadPoolExecutor(self._workers, thread_name_prefix="kestrix-call")
            return self._pool

    async def run(self, work: Callable[[], Result], *, request: int = 0, fields: Optional[dict[str, Any]] = None,
                  never_ran: Optional[Callable[[], None]] = None) -> Result:
        """Runs work() on a worker thread and returns what it returned; the loop goes on meanwhile.

        Cancelled before work() started, it never starts and never_ran() is
        called; cancelled after, work() ends in its thread and its result is
        kept as an :class:`UnawaitedCall` of request and fields.
        """
        try:
            future = self._executor().submit(work)
        except BaseException as error:
            if never_ran is not None:
                never_ran()
            if isinstance(error, RuntimeError):  # the pool shut down between the two
                raise StoppedError(CallResult(Outcome.STOPPED, text="the engine is closed")) from None
            raise
        try:
            return await asyncio.wrap_future(future)
        except asyncio.CancelledError:
            if future.cancel():  # still waiting for a thread: it never runs
                if never_ran is not None:
                    never_ran()
                task = asyncio.current_task()
                if task is not None and not task.cancelling():  # not cancelled: the engine closed under it
                    raise StoppedError(CallResult(Outcome.STOPPED, text="the engine was closed before the call "
                                                  "started; nothing was sent")) from None
            else:
                future.add_done_callback(lambda done: self._keep(request, fields or {}, done))
            raise

    def _keep(self, request: int, fields: dict[str, Any], done: concurrent.futures.Future[Any]) -> None:
        error = done.exception()
        result = None if error is not None else done.result()
        kept = UnawaitedCall(request, dict(fields), result if isinstance(result, CallResult) else None, error)
        with self._lock:
            self._unawaited.append(kept)

    @property
    def unawaited(self) -> list[UnawaitedCall]:
        with self._lock:
            return list(self._unawaited)

    def shutdown(self) -> None:
        """Takes no more calls; those under way end in their threads."""
        with self._lock:
            pool, self._pool, self._closed = self._pool, None, True
        if pool is not None:
            pool.shutdown(wait=False, cancel_futures=True)


class LoopWaker:
    """Wakes one coroutine of a loop from any thread: set() is safe on the engine's threads."""

    def __init__(self, loop: asyncio.AbstractEventLoop) -> None:
        self._loop = loop
        self._arrived = asyncio.Event()

    def set(self) -> None:
        try:
            self._loop.call_soon_threadsafe(self._arrived.set)
        except RuntimeError:  # the loop is closed: nobody waits any more
            pass

    def clear(self) -> None:
        """Forgets earlier wakes; on the loop's thread."""
        self._arrived.clear()

    async def wait(self, timeout: Optional[float]) -> bool:
        """Whether set() was called within timeout seconds (None: no limit)."""
        try:
            await asyncio.wait_for(self._arrived.wait(), timeout)
        except TimeoutError:
            return False
        return True


class EventWatcher:
    """Calls a callback for each event on the event loop's own thread, in a task of that loop.

    Made by ``Engine.watch`` from code that runs inside a loop (a Jupyter
    cell, a coroutine): it returns at once and the callback runs whenever
    the loop is free, so the kernel never blocks. What the callback raises
    is kept in ``errors`` and the watcher goes on; ``stop()`` ends it.
    """

    ERRORS_KEPT = 100

    def __init__(self, events: Any, callback: Callable[[Any], object]) -> None:
        if not callable(callback):
            raise TypeError("the watcher's callback must be callable")
        try:
            loop = asyncio.get_running_loop()
        except RuntimeError:
            raise RuntimeError("watch() needs a running event loop (a Jupyter cell, a coroutine); elsewhere use "
                               "Engine.on_event") from None
        self._callback = callback
        self.errors: collections.deque[BaseException] = collections.deque(maxlen=self.ERRORS_KEPT)
        self.seen = 0
        self.task = loop.create_task(self._run(events), name="kestrix-watch")

    async def _run(self, events: Any) -> None:
        async for event in events:
            self.seen += 1
            try:
                self._callback(event)
            except Exception as error:  # noqa: BLE001 - the watcher goes on, like the engine's callback
                self.errors.append(error)

    @property
    def running(self) -> bool:
        return not self.task.done()

    def stop(self) -> None:
        """Ends the watcher; events stay queued for other readers."""
        self.task.cancel()
