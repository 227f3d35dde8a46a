"""What an engine tells as it happens, and how it reconnects on its own.

An engine's events reach the script two ways, both fed by one hook the
engine calls on its own threads:

- a callback (``Engine.on_event``), called on the engine's thread: it should
  return soon, and what it raises is kept for the script
  (``Engine.callback_errors``, and raised once as :class:`CallbackError` by
  the next read of the queue) instead of reaching the engine;
- a queue the script reads (``Engine(events=True)`` or ``Engine.watch_events``):
  ``next_event``, ``wait_for_event`` and the iterator ``events``, or from a
  coroutine ``next_event_async``, ``wait_for_event_async`` and the async
  iterator ``events_async``, which wait without blocking the event loop (the
  hook wakes them with ``call_soon_threadsafe``).
"""

from __future__ import annotations

import asyncio
import collections
import ctypes
import enum
import threading
from dataclasses import dataclass
from typing import Callable, Optional

from kestrix import _native
from kestrix._generated import EventKind, EventReason
from kestrix._native import text
from kestrix.aio import LoopWaker
from kestrix.outcome import BadValueError, KestrixError


def _named(vocabulary: type[enum.IntEnum], value: int) -> int:
    """The vocabulary's member for value, or value itself when it names none."""
    try:
        return vocabulary(value)
    except ValueError:
        return value


@dataclass(frozen=True)
class Event:
    """One event. Fields that do not apply to its kind are 0 ("" for text).

    ``connection`` is 1 SSM, 2 ITS, 3 curr; ``state`` 1 connecting, 2 online,
    3 offline; ``count`` the working orders after a reconcile, or the requests
    left unanswered by a drop; ``attempt`` and ``delay_ms`` belong to a
    reconnect attempt.
    """

    kind: int
    connection: int = 0
    state: int = 0
    reason: int = 0
    count: int = 0
    attempt: int = 0
    delay_ms: int = 0
    text: str = ""

    @classmethod
    def from_c(cls, event: _native.Event) -> "Event":
        return cls(_named(EventKind, event.kind), event.connection, event.state, _named(EventReason, event.reason),
                   event.count, event.attempt, event.delay_ms, text(event.text))


@dataclass
class ReconnectPolicy:
    """How an engine reconnects after SSM or ITS dropped.

    The wait before attempt n is ``initial_backoff_ms * 2**(n-1)``, at most
    ``max_backoff_ms``, less a random part of up to ``jitter_percent`` of it.
    ``max_attempts`` 0 means no limit. After logging in again the engine
    reloads the working orders, positions, account, history and fills of
    ``account``. Orders are never sent again.
    """

    account: str
    enabled: bool = True
    initial_backoff_ms: int = 500
    max_backoff_ms: int = 30_000
    jitter_percent: int = 20
    max_attempts: int = 0

    def to_c(self) -> _native.ReconnectPolicy:
        for name in ("initial_backoff_ms", "max_backoff_ms", "jitter_percent", "max_attempts"):
            value = getattr(self, name)
            if isinstance(value, bool) or not isinstance(value, int):
                raise TypeError(f"{name} takes int, not {type(value).__name__}")
            if not -(2**31) <= value < 2**31:
                raise BadValueError(f"{name}: {value} is out of the 32-bit range")
        if not isinstance(self.account, str):
            raise TypeError(f"account takes str, not {type(self.account).__name__}")
        if "\0" in self.account:
            raise BadValueError("account: a NUL in the value")
        policy = _native.ReconnectPolicy()
        policy.size = ctypes.sizeof(policy)
        policy.enabled = 1 if self.enabled else 0
        policy.initial_backoff_ms = self.initial_backoff_ms
        policy.max_backoff_ms = self.max_backoff_ms
        policy.jitter_percent = self.jitter_percent
        policy.max_attempts = self.max_attempts
        policy.account = self.account.encode("utf-8")
        return policy


class CallbackError(KestrixError):
    """The event callback raised since the queue was last read; the first exception is ``__cause__``."""


EventCallback = Callable[[Event], object]


class EventSink:
    """Where one engine's events go: its callback and its queue.

    ``hook`` is the C function the engine calls; it lives as long as this
    object, which its engine keeps until the engine is freed. Nothing it does
    lets an exception reach the engine.
    """

    QUEUE_LIMIT = 100_000
    """Events the queue keeps; past it the oldest are dropped (``dropped`` counts them)."""

    ERRORS_KEPT = 100
    """What the callback raised is kept up to this many, the latest; ``error_count`` counts them all."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._arrived = threading.Condition(self._lock)
        self._queue: collections.deque[Event] = collections.deque()
        self._queueing = False
        self._callback: Optional[EventCallback] = None
        self._errors: collections.deque[BaseException] = collections.deque(maxlen=self.ERRORS_KEPT)
        self.error_count = 0
        self._unraised = 0  # errors not yet raised by a read of the queue
        self._first_unraised: Optional[BaseException] = None
        self.dropped = 0
        self._wakers: list[LoopWaker] = []  # coroutines waiting for the queue, woken on each event
        self._delivering = threading.local()  # .active: this thread is in this engine's hook now
        self.hook = _native.EVENT_HOOK(self._deliver)

    def on_worker(self) -> bool:
        """Whether this thread is in the engine's call of the hook (the callback runs there): the engine's own
        thread, which cannot free the engine."""
        return getattr(self._delivering, "active", False)

    def _deliver(self, pointer: object, _context: object) -> None:
        outer, self._delivering.active = self.on_worker(), True
        try:
            event = Event.from_c(pointer.contents)  # type: ignore[attr-defined]
            with self._lock:
                callback = self._callback
                if self._queueing:
                    if len(self._queue) >= self.QUEUE_LIMIT:
                        self._queue.popleft()
                        self.dropped += 1
                    self._queue.append(event)
                    self._arrived.notify_all()
                    self._wake()
            if callback is not None:
                callback(event)
        except BaseException as error:  # noqa: BLE001 - nothing may reach the engine's thread
            with self._lock:
                self._errors.append(error)
                self.error_count += 1
                if not self._unraised:
                    self._first_unraised = error
                self._unraised += 1
                self._arrived.notify_all()
                self._wake()
        finally:
            self._delivering.active = outer

    # ---- set up ----

    def set_callback(self, callback: Optional[EventCallback]) -> None:
        if callback is not None and not callable(callback):
            raise TypeError("the event callback must be callable or None")
        with self._lock:
            self._callback = callback

    def set_queueing(self, on: bool) -> None:
        with self._lock:
            self._queueing = on
            if not on:
                self._queue.clear()

    @property
    def queueing(self) -> bool:
        with self._lock:
            return self._queueing

    @property
    def wanted(self) -> bool:
        """Whether anything reads the events (the hook must be registered)."""
        with self._lock:
            return self._queueing or self._callback is not None

    @property
    def errors(self) -> list[BaseException]:
        with self._lock:
            return list(self._errors)

    # ---- reading the queue ----

    def _raise_kept(self) -> None:
        # Called with the lock held.
        if self._unraised:
            error = self._first_unraised
            times, self._unraised, self._first_unraised = self._unraised, 0, None
            raise CallbackError(f"the event callback raised {times} time(s), first {type(error).__name__}: "
                                f"{error}") from error

    def next(self, timeout: Optional[float]) -> Optional[Event]:
        """The oldest queued event, waiting up to timeout seconds (None: no limit); None when none came."""
        with self._lock:
            if not self._queueing:
                raise KestrixError("the engine's events are not queued: make it with events=True or call "
                                   "watch_events()")
            self._raise_kept()
            self._arrived.wait_for(lambda: self._queue or self._unraised, timeout)
            self._raise_kept()
            return self._queue.popleft() if self._queue else None

    def _wake(self) -> None:
        # Called with the lock held; each waker only schedules its coroutine on its loop.
        for waker in self._wakers:
            waker.set()

    async def next_async(self, timeout: Optional[float]) -> Optional[Event]:
        """As next(), awaited: the loop goes on while it waits."""
        loop = asyncio.get_running_loop()
        deadline = None if timeout is None else loop.time() + timeout
        waker = LoopWaker(loop)
        with self._lock:
            self._wakers.append(waker)
        try:
            waited_out = False
            while True:
                with self._lock:
                    if not self._queueing:
                        raise KestrixError("the engine's events are not queued: make it with events=True or call "
                                           "watch_events()")
                    self._raise_kept()
                    if self._queue:
                        return self._queue.popleft()
                    if waited_out:
                        return None
                    waker.clear()  # a wake scheduled before this only makes the loop look again
                left = None if deadline is None else max(0.0, deadline - loop.time())
                waited_out = not await waker.wait(left)
        finally:
            with self._lock:
                self._wakers.remove(waker)

    def drain(self) -> list[Event]:
        """Every queued event, oldest first, without waiting."""
        with self._lock:
            self._raise_kept()
            taken = list(self._queue)
            self._queue.clear()
            return taken
