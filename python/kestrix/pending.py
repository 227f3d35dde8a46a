"""Blocking calls that Ctrl-C can interrupt without losing what they sent.

The library's blocking calls do not return until their answer or their time
limit, and a signal is only handled once they do. On the main thread the
engine runs each one on a helper thread and waits for it in short slices, so
Ctrl-C is raised at once as :class:`CallInterrupted`. The call itself goes on:
a request that went out is never cut, and its result (an order number among
it) is read from the exception::

    try:
        engine.call(order)
    except kestrix.CallInterrupted as interrupted:
        result = interrupted.pending.result()   # waits for the answer or the time limit
"""

from __future__ import annotations

import os
import queue
import threading
import time
from collections.abc import Callable
from typing import Optional

from kestrix.outcome import CallResult

# How long the waiting thread sleeps between looks at its signals.
WAIT_SLICE_SECONDS = 0.05


class PendingCall:
    """A blocking call running on a helper thread: its result once it ended."""

    def __init__(self, run: Callable[[], CallResult]) -> None:
        self._run_call = run
        self._ended = False
        # Held until the call ends: a plain lock is the cheapest thing to wait on.
        self._running = threading.Lock()
        self._running.acquire()
        self._result: Optional[CallResult] = None
        self._error: Optional[BaseException] = None
        _Helper.start(self)

    def _run(self) -> None:
        try:
            self._result = self._run_call()
        except BaseException as error:  # handed to whoever reads the result
            self._error = error
        finally:
            self._ended = True
            self._running.release()

    def done(self) -> bool:
        """Whether the call has ended."""
        return self._ended

    def result(self, timeout: float | None = None) -> CallResult:
        """The call's result, waiting up to timeout seconds (None: until it ends, within its time limit).

        Raises TimeoutError when it has not ended by then, and what the call raised if it raised.
        Ctrl-C interrupts this wait too (as KeyboardInterrupt); the call goes on.
        """
        deadline = None if timeout is None else time.monotonic() + timeout
        while not self._running.acquire(timeout=WAIT_SLICE_SECONDS):
            if deadline is not None and time.monotonic() >= deadline:
                raise TimeoutError("the call has not ended")
        self._running.release()  # ended for good: every later wait returns at once
        if self._error is not None:
            raise self._error
        assert self._result is not None
        return self._result


class _Helper:
    """A thread that runs pending calls one after another, kept for the next once idle.

    Starting a thread costs about as much as a quick call itself; the main
    thread makes one call at a time, so one helper serves it, and a second is
    made only while an interrupted call still runs. Daemons: a call still
    waiting does not hold the interpreter's exit.
    """

    _idle: list["_Helper"] = []
    _idle_lock = threading.Lock()

    def __init__(self) -> None:
        self._calls: queue.SimpleQueue[PendingCall] = queue.SimpleQueue()
        threading.Thread(target=self._serve, name="kestrix-call", daemon=True).start()

    def _serve(self) -> None:
        while True:
            self._calls.get()._run()
            with _Helper._idle_lock:
                _Helper._idle.append(self)

    @classmethod
    def start(cls, pending: PendingCall) -> None:
        with cls._idle_lock:
            helper = cls._idle.pop() if cls._idle else None
        (helper or cls())._calls.put(pending)

    @classmethod
    def forget(cls) -> None:
        """In a child made by fork: the parent's helpers did not come along."""
        cls._idle = []
        cls._idle_lock = threading.Lock()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_Helper.forget)


class CallInterrupted(KeyboardInterrupt):
    """Ctrl-C (SIGINT) came while a blocking call waited; the call goes on.

    ``pending`` holds it: ``pending.result()`` is its :class:`CallResult` once
    the answer came or the time limit passed. A call refused or offline sent
    nothing; any other outcome means the request went out.
    """

    def __init__(self, pending: PendingCall) -> None:
        super().__init__("interrupted while the call waited; its result is on .pending")
        self.pending = pending


def run_interruptible(run: Callable[[], CallResult]) -> CallResult:
    """run() on a helper thread when on the main thread (where signals are handled), waited for in slices;
    directly on any other thread. Ctrl-C while waiting raises CallInterrupted."""
    if threading.current_thread() is not threading.main_thread():
        return run()
    pending = PendingCall(run)
    try:
        return pending.result()
    except KeyboardInterrupt:
        raise CallInterrupted(pending) from None
