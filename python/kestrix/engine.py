"""The trading engine as a Python object."""

from __future__ import annotations

import asyncio
import ctypes
import threading
import time
from collections.abc import AsyncIterator, Callable, Iterator
from typing import Any, Optional, TypeVar

from kestrix import _native
from kestrix._generated import Result
from kestrix._native import lib, text
from kestrix.aio import CallThreads, EventWatcher, UnawaitedCall
from kestrix._values import Action, Side, is_price, is_quantity, is_side, price_text, quantity_int
from kestrix.actions import ActionType, field_kinds
from kestrix.events import Event, EventCallback, EventSink, ReconnectPolicy
from kestrix.outcome import (BadValueError, CallResult, KestrixError, OfflineError, Outcome, Refusal,
                             RefusedError, StoppedError, UnknownFieldError)
from kestrix.pending import run_interruptible
from kestrix.records import RECORD_CLASSES, Account, Calculation, Currency, Family, Fill, HistoryOrder, LastError, \
    LogState, Order, Position, PositionSummary, PositionUpdate, RejectedOrder, Session, make_row
from kestrix.tables import Snapshot

_INT_MIN = -(2**31)
_INT_MAX = 2**31 - 1

Record = TypeVar("Record")


def _field_table(action_type: int) -> dict[str, bool]:
    """The fields of a request type, each with whether it is a number."""
    table = field_kinds(action_type)
    if table is None:
        raise UnknownFieldError(f"no request type {action_type}")
    return table


_NOT_SENT: dict[int, tuple[Outcome, type[KestrixError]]] = {
    Result.E_REFUSED: (Outcome.REFUSED, RefusedError),
    Result.E_OFFLINE: (Outcome.OFFLINE, OfflineError),
    Result.E_STOPPED: (Outcome.STOPPED, StoppedError),
}


def _failure(result: int, what: str) -> KestrixError:
    """The exception for a failed kx_result, with the library's reason."""
    reason = _native.last_error()
    if result == Result.E_BAD_VALUE:
        return BadValueError(f"{what}: {reason}")
    if result == Result.E_UNKNOWN:
        return UnknownFieldError(f"{what}: {reason}")
    if result in _NOT_SENT:
        outcome, error = _NOT_SENT[result]
        return error(CallResult(outcome, text=reason))
    return KestrixError(f"{what}: {reason}")


class _ActionHandle:
    """A kx_action built from a request type and its fields, freed on exit."""

    def __init__(self, action_type: int, fields: dict[str, Any]) -> None:
        table = _field_table(int(action_type))
        self._pointer = lib.kx_action_create(int(action_type))
        if not self._pointer:
            raise UnknownFieldError(f"no request type {action_type}: {_native.last_error()}")
        try:
            for name, value in fields.items():
                self._set(table, name, value)
        except BaseException:
            self.close()
            raise

    def _set(self, table: dict[str, bool], name: str, value: Any) -> None:
        if name not in table:
            raise UnknownFieldError(f"no field {name!r} for this request type; it has {', '.join(table)}")
        value = _wire_value(name, table[name], value)
        if isinstance(value, int):
            if not _INT_MIN <= value <= _INT_MAX:
                raise BadValueError(f"field {name!r}: {value} is out of the 32-bit range")
            result = lib.kx_action_set_int(self._pointer, name.encode(), value)
        else:
            if "\0" in value:
                raise BadValueError(f"field {name!r}: a NUL in the value")
            result = lib.kx_action_set(self._pointer, name.encode(), value.encode("utf-8"))
        if result != Result.OK:
            raise _failure(result, f"field {name!r}")

    def get(self, name: str) -> str:
        return text(lib.kx_action_get(self._pointer, name.encode()))

    @property
    def pointer(self) -> int:
        return self._pointer

    def close(self) -> None:
        if self._pointer:
            lib.kx_action_free(self._pointer)
            self._pointer = None

    def __enter__(self) -> "_ActionHandle":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def _wire_value(name: str, is_number: bool, value: Any) -> int | str:
    """What a field sends, by the one rule for values (kestrix._values): an int for a number field, a text
    otherwise. TypeError for a value of the wrong kind, BadValueError for one that is no value of its kind."""
    try:
        if is_quantity(name):
            quantity = quantity_int(name, value)
            return quantity if is_number else (str(quantity) if quantity else "")
        if is_price(name) and not is_number:
            return price_text(name, value)
    except ValueError as error:
        raise BadValueError(str(error)) from None
    if isinstance(value, bool) or not isinstance(value, (int, str)):
        raise TypeError(f"field {name!r} takes {'int' if is_number else 'str'}, not {type(value).__name__}")
    if is_number and isinstance(value, str):
        if is_side(name) and value in _SIDES:  # a side the library keeps as a number
            return int(value)
        raise TypeError(f"field {name!r} takes int, not str")
    if not is_number and isinstance(value, int):
        raise TypeError(f"field {name!r} takes str, not {type(value).__name__}")
    return value


_SIDES = {side.value for side in Side}


def _request(action: Action | ActionType | int, fields: dict[str, Any]) -> tuple[int, dict[str, Any]]:
    if isinstance(action, Action):
        if fields:
            raise TypeError("give the fields either in the dataclass or as keyword arguments, not both")
        return int(action.TYPE), action.fields()
    if isinstance(action, bool) or not isinstance(action, int):
        raise TypeError(f"a request is an Action or an ActionType, not {type(action).__name__}")
    return int(action), fields


def _result(info: _native.CallInfo, outcome: int) -> CallResult:
    orders = [text(bytes(info.orders[i]).split(b"\0", 1)[0]) for i in range(max(0, min(info.order_count, 3)))]
    return CallResult(Outcome(outcome), text(info.code), text(info.text), orders, _refusal(info.refusal),
                      info.elapsed_ms)


def _refusal(value: int) -> Refusal:
    """The refusal reason of a call; one this package does not know reads as internal."""
    try:
        return Refusal(value)
    except ValueError:
        return Refusal.INTERNAL


def _free_engine(pointer: int, logged_in: bool, hooked: bool, sink: EventSink) -> None:
    """Logs out when logged in, removes the hook and frees the engine; sink lives until then."""
    if logged_in:
        lib.kx_engine_logout(pointer)
    if hooked:
        # Waits for a call under way: no event reaches Python once the engine goes.
        lib.kx_engine_set_event_hook(pointer, _native.null_hook(), None)
    lib.kx_engine_destroy(pointer)
    del sink


def _new_info() -> _native.CallInfo:
    info = _native.CallInfo()
    info.size = ctypes.sizeof(info)
    return info


class Engine:
    """One trading engine: one account's connections to the SSM, ITS and curr servers.

    Use it as a context manager: it is started on entry, and on exit it logs
    out (when logged in), stops and is freed::

        with Engine() as engine:
            engine.login("demo", "demo", ssm_port=7001, its_port=7002).check()
            engine.call(QueryAccount(account="DEMO001")).check()
            print(engine.account().balance)

    Blocking calls return a :class:`CallResult`; call ``.check()`` on it to
    have any outcome but answered raised as an exception. Several threads may
    use one engine at once.

    From a coroutine, ``async with Engine() as engine`` and the ``*_async``
    calls wait without blocking the event loop (see :mod:`kestrix.aio`); the
    snapshots never wait on a server and have no async form.
    """

    def __init__(self, *, cipher: bool = False, time_limit_ms: int | None = None, events: bool = False,
                 async_workers: int = 4, live_refresh: bool = False) -> None:
        """Makes the engine; it starts on ``start()`` or on entering a ``with`` block.

        With ``events`` the engine's events are queued from the start, so the
        connections coming up at login are among them (see ``next_event``).
        ``async_workers`` is how many awaited calls run at once; more wait
        for a thread.
        With ``live_refresh`` positions and fills are kept current after fills
        (see ``set_live_refresh``).
        """
        self._threads = CallThreads(async_workers)
        self._pointer = lib.kx_engine_create()
        if not self._pointer:
            raise KestrixError(f"no engine: {_native.last_error()}")
        self._cipher = cipher
        self._started = False
        self._logged_in = False
        self._events = EventSink()
        self._hooked = False
        if time_limit_ms is not None:
            self.set_time_limit(time_limit_ms)
        if events:
            self.watch_events()
        if live_refresh:
            self.set_live_refresh(True)

    # ---- lifecycle ----

    def start(self) -> None:
        """Starts the engine's worker (plain or cipher mode as made)."""
        result = lib.kx_engine_start(self._live(), 1 if self._cipher else 0)
        if result != Result.OK:
            raise _failure(result, "start")
        self._started = True

    def stop(self) -> None:
        """Closes the connections and stops the worker; start() may follow.

        Raises KestrixError inside the event callback: the engine cannot stop
        the thread the callback runs on, and goes on as it was.
        """
        if self._pointer:
            result = lib.kx_engine_stop(self._pointer)
            if result != Result.OK:
                raise _failure(result, "stop")
        self._started = False
        self._logged_in = False

    def close(self) -> None:
        """Logs out when logged in, stops and frees the engine. Safe to call twice.

        Inside the event callback (or when the engine is collected there) the
        engine is freed by another thread once the callback returned; this
        object is closed at once.
        """
        if not self._pointer:
            return
        pointer, logged_in, hooked = self._pointer, self._logged_in, self._hooked
        self._pointer = None
        self._threads.shutdown()
        self._started = self._logged_in = self._hooked = False
        if self._events.on_worker():
            # Not on the engine's own thread: the thread that frees the engine
            # keeps the hook alive until the engine can no longer call it.
            threading.Thread(target=_free_engine, args=(pointer, logged_in, hooked, self._events),
                             name="kestrix-close").start()
        else:
            _free_engine(pointer, logged_in, hooked, self._events)

    def __enter__(self) -> "Engine":
        if not self._started:
            self.start()
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def _live(self) -> int:
        if not self._pointer:
            raise StoppedError(CallResult(Outcome.STOPPED, text="the engine is closed"))
        return self._pointer

    def set_time_limit(self, milliseconds: int) -> None:
        """The time limit of blocking calls and of the login's wait for the servers (default 3500 ms)."""
        if isinstance(milliseconds, bool) or not isinstance(milliseconds, int):
            raise TypeError("the time limit is an int of milliseconds")
        if not 1 <= milliseconds <= _INT_MAX:
            raise ValueError("the time limit is 1 millisecond or more")
        lib.kx_engine_set_time_limit(self._live(), milliseconds)

    def status(self, server: int) -> int:
        """A server's connection: 1 connecting, 2 online, 3 offline (server 1 SSM, 2 ITS, 3 curr)."""
        result = lib.kx_engine_server_status(self._live(), server)
        if result < 0:
            raise ValueError(f"no server {server}")
        return result

    # ---- events and reconnecting ----

    def on_event(self, callback: Optional[EventCallback]) -> None:
        """Calls callback(event) for every event, on the engine's own thread; None removes it.

        The callback should return soon: events wait while it runs. What it
        raises is kept (``callback_errors``) and raised as CallbackError by
        the next read of the queue; the engine goes on. Once on_event returns,
        a callback it replaced is never called again.
        """
        self._events.set_callback(callback)
        self._sync_hook()

    def watch_events(self, on: bool = True) -> None:
        """Starts (or with on False stops and empties) the queue that next_event and events() read."""
        self._events.set_queueing(on)
        self._sync_hook()

    def _sync_hook(self) -> None:
        # Registering the hook again waits for a call under way, so a callback
        # just replaced has returned, and is never called, once this returns.
        wanted = self._events.wanted
        if not wanted and not self._hooked:
            return
        hook = self._events.hook if wanted else _native.null_hook()
        result = lib.kx_engine_set_event_hook(self._live(), hook, None)
        if result != Result.OK:
            raise _failure(result, "event hook")
        self._hooked = wanted

    @property
    def callback_errors(self) -> list[BaseException]:
        """What the event callback raised, oldest first: the latest ``EventSink.ERRORS_KEPT`` of them."""
        return self._events.errors

    @property
    def callback_error_count(self) -> int:
        """How many times the event callback raised, those no longer kept included."""
        return self._events.error_count

    @property
    def dropped_events(self) -> int:
        """Events dropped because the queue held its limit unread."""
        return self._events.dropped

    def next_event(self, timeout: float | None = 10.0) -> Event | None:
        """The oldest queued event, waiting up to timeout seconds; None when none came.

        Raises CallbackError first when the callback raised since the last read.
        """
        return self._events.next(timeout)

    def wait_for_event(self, done: Callable[[Event], bool], timeout: float = 10.0) -> Event | None:
        """Reads the queue until done(event) is true and returns that event; None after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            event = self._events.next(max(0.0, deadline - time.monotonic()))
            if event is None:
                return None
            if done(event):
                return event

    def events(self, timeout: float = 10.0) -> Iterator[Event]:
        """The queued events as they come; ends when none came for timeout seconds."""
        while (event := self._events.next(timeout)) is not None:
            yield event

    def pending_events(self) -> list[Event]:
        """Every queued event, oldest first, without waiting."""
        return self._events.drain()

    def set_reconnect_policy(self, policy: ReconnectPolicy | None) -> None:
        """How the engine reconnects after SSM or ITS dropped; None turns it off.

        Set it after start and before login: stop ends reconnecting. Raises
        BadValueError (with the reason) for a value out of its range.
        """
        if policy is not None and not isinstance(policy, ReconnectPolicy):
            raise TypeError(f"a policy is a ReconnectPolicy or None, not {type(policy).__name__}")
        native = (policy or ReconnectPolicy(account="", enabled=False)).to_c()
        result = lib.kx_engine_set_reconnect_policy(self._live(), ctypes.byref(native))
        if result != Result.OK:
            raise _failure(result, "reconnect policy")

    def set_live_refresh(self, on: bool) -> None:
        """Keeps positions and fills current after fills (off by default).

        While on, each order image that shows a new fill has the engine query
        the positions and fills of the order's account on its own, one query
        of each kind in flight at a time: ``positions()`` and ``fills()`` show
        the fill within a round trip, and the event queue gets POSITIONS and
        FILLS as the answers are applied. Lasts across stop and start.
        """
        result = lib.kx_engine_set_live_refresh(self._live(), 1 if on else 0)
        if result != Result.OK:
            raise _failure(result, "live refresh")

    # ---- session ----

    def login(self, user: str, password: str, *, ssm_port: int, its_port: int, host: str = "127.0.0.1",
              ssm_host: str | None = None, its_host: str | None = None, curr_port: int = 0,
              curr_host: str | None = None) -> CallResult:
        """Connects the servers and logs in; answered, or why not. Ctrl-C while it waits raises CallInterrupted.

        A port outside 1-65535 (curr_port 0: no curr server) raises BadValueError before anything connects.
        """
        for name, value in (("user", user), ("password", password)):
            if not isinstance(value, str):
                raise TypeError(f"{name} is a str, not {type(value).__name__}")
            if "\0" in value:
                raise BadValueError(f"{name}: a NUL in the value")
        for name, port in (("ssm_port", ssm_port), ("its_port", its_port), ("curr_port", curr_port)):
            if isinstance(port, bool) or not isinstance(port, int):
                raise TypeError(f"{name} is an int, not {type(port).__name__}")
            if not 1 <= port <= 65535 and not (name == "curr_port" and port == 0):
                raise BadValueError(f"{name}: {port} is outside 1-65535")
        login = _native.Login()
        login.size = ctypes.sizeof(login)
        login.ssm_host = (ssm_host or host).encode()
        login.ssm_port = ssm_port
        login.its_host = (its_host or host).encode()
        login.its_port = its_port
        login.curr_host = (curr_host or host).encode() if curr_port else None
        login.curr_port = curr_port
        login.user = user.encode("utf-8")
        login.password = password.encode("utf-8")
        pointer = self._live()

        def run() -> CallResult:
            info = _new_info()
            result = _result(info, lib.kx_engine_login(pointer, ctypes.byref(login), ctypes.byref(info)))
            login.password = None
            if result.ok:
                self._logged_in = True
            return result

        return run_interruptible(run)

    def logout(self) -> None:
        """Sends the logout request of the current session; does not wait."""
        self._logged_in = False
        result = lib.kx_engine_logout(self._live())
        if result != Result.OK:
            raise _failure(result, "logout")

    # ---- requests ----

    def call(self, action: Action | ActionType | int, /, **fields: Any) -> CallResult:
        """Sends a request and waits for its answer within the time limit.

        Bad fields (an unknown name, a wrong type, a '|' in a value) raise before
        anything is sent; every other way the call can end is in the result.
        Ctrl-C while it waits raises CallInterrupted at once; the call goes on
        and its result is on the exception (see kestrix.pending).
        """
        action_type, values = _request(action, fields)
        handle = _ActionHandle(action_type, values)
        try:
            self._live()
        except BaseException:
            handle.close()
            raise
        return run_interruptible(lambda: self._call_with(handle))

    def _call_with(self, handle: _ActionHandle) -> CallResult:
        with handle:
            info = _new_info()
            outcome = lib.kx_engine_call(self._live(), handle.pointer, ctypes.byref(info))
            return _result(info, outcome)

    def send(self, action: Action | ActionType | int, /, **fields: Any) -> None:
        """Sends a request without waiting; raises RefusedError, OfflineError or StoppedError when nothing went out."""
        action_type, values = _request(action, fields)
        self._send_with(_ActionHandle(action_type, values))

    def _send_with(self, handle: _ActionHandle) -> None:
        with handle:
            result = lib.kx_engine_send(self._live(), handle.pointer)
            if result != Result.OK:
                raise _failure(result, "send")

    # ---- awaited: the same calls from a coroutine, on the engine's worker threads ----

    async def __aenter__(self) -> "Engine":
        if not self._started:
            await self._threads.run(self.start)
        return self

    async def __aexit__(self, *exc: object) -> None:
        await self.close_async()

    async def close_async(self) -> None:
        """As close(), awaited: the loop goes on while the engine logs out and stops."""
        await asyncio.get_running_loop().run_in_executor(None, self.close)

    async def login_async(self, user: str, password: str, **servers: Any) -> CallResult:
        """As login(), awaited (the same keyword arguments); a cancelled await lets the login end in its
        thread and keeps its result in unawaited_calls."""
        return await self._threads.run(lambda: self.login(user, password, **servers), request=ActionType.LOGIN)

    async def logout_async(self) -> None:
        """As logout(), awaited."""
        await self._threads.run(self.logout, request=ActionType.LOGOUT)

    async def call_async(self, action: Action | ActionType | int, /, **fields: Any) -> CallResult:
        """As call(), awaited: the call waits for its answer on a worker thread while the loop goes on.

        Bad fields raise at once, before anything is sent. Cancelling the
        await never leaves a request half sent: a call still waiting for a
        thread is never sent; one under way ends in its thread and its result
        is kept in :attr:`unawaited_calls`.
        """
        action_type, values = _request(action, fields)
        handle = _ActionHandle(action_type, values)
        return await self._threads.run(lambda: self._call_with(handle), request=action_type, fields=values,
                                       never_ran=handle.close)

    async def send_async(self, action: Action | ActionType | int, /, **fields: Any) -> None:
        """As send(), awaited (a send waits only while the connection takes the line)."""
        action_type, values = _request(action, fields)
        handle = _ActionHandle(action_type, values)
        await self._threads.run(lambda: self._send_with(handle), request=action_type, fields=values,
                                never_ran=handle.close)

    @property
    def unawaited_calls(self) -> list[UnawaitedCall]:
        """Awaited calls that were cancelled while under way, with how each ended: the latest
        ``CallThreads.KEPT``, oldest first."""
        return self._threads.unawaited

    async def next_event_async(self, timeout: float | None = 10.0) -> Event | None:
        """As next_event(), awaited: the loop goes on while it waits."""
        return await self._events.next_async(timeout)

    async def wait_for_event_async(self, done: Callable[[Event], bool], timeout: float = 10.0) -> Event | None:
        """As wait_for_event(), awaited."""
        deadline = time.monotonic() + timeout
        while True:
            event = await self._events.next_async(max(0.0, deadline - time.monotonic()))
            if event is None or done(event):
                return event

    async def events_async(self, timeout: float | None = None) -> AsyncIterator[Event]:
        """The queued events as they come, for ``async for``; with a timeout, ends when none came for that
        many seconds (None: goes on until the loop breaks or the task is cancelled)."""
        while (event := await self._events.next_async(timeout)) is not None:
            yield event

    def watch(self, callback: EventCallback) -> EventWatcher:
        """Calls callback(event) for each event on the running event loop's thread, from a task of that loop,
        and returns at once: the way to follow events in a Jupyter notebook without blocking the kernel.

        Needs a running loop (a notebook cell has one); turns the event
        queue on. ``watcher.stop()`` ends it.
        """
        if not self._events.queueing:
            self.watch_events()
        return EventWatcher(self.events_async(), callback)

    # ---- the store ----

    def counter(self, family: Family) -> int:
        """A family's change counter: it moves whenever the family changes."""
        result = lib.kx_engine_counter(self._live(), int(family))
        if result < 0:
            raise _failure(result, "counter")
        return result

    def snapshot(self, family: Family) -> Snapshot[Any]:
        """A copy of a record family: a list of its row dataclass, which also makes a table
        (``to_records()``, ``to_dataframe()``: see :mod:`kestrix.tables`)."""
        cls = RECORD_CLASSES[Family(family)]
        pointer = lib.kx_engine_snapshot(self._live(), int(family))
        if not pointer:
            raise _failure(Result.E_UNKNOWN, "snapshot")
        try:
            columns = [text(lib.kx_snapshot_column_name(pointer, c)) for c in range(lib.kx_snapshot_columns(pointer))]
            cells = (ctypes.c_char_p * len(columns))()
            rows: Snapshot[Any] = Snapshot(Family(family))
            for r in range(lib.kx_snapshot_rows(pointer)):
                lib.kx_snapshot_row(pointer, r, cells, len(columns))
                rows.append(make_row(cls, {name: text(cells[c]) for c, name in enumerate(columns)}))
            return rows
        finally:
            lib.kx_snapshot_free(pointer)

    def _one(self, family: Family) -> Any:
        return self.snapshot(family)[0]

    def orders(self) -> Snapshot[Order]:
        """The order book."""
        return self.snapshot(Family.ORDERS)

    def order(self, order_no: str) -> Order | None:
        """One order of the book, or None."""
        return next((o for o in self.orders() if o.order_no == order_no), None)

    def working_orders(self) -> Snapshot[Order]:
        """Orders at status "1" or "2" (GetModifyOrder's rule). Waiting orders (status "0": stops,
        time-triggered orders, unreleased OCO and OAO legs) are left out: live_orders() has them."""
        return self.snapshot(Family.WORKING_ORDERS)

    def finished_orders(self) -> Snapshot[Order]:
        """Orders whose status is not "1" (GetFinishOrder's rule): also partly filled and waiting
        orders. done_orders() has only the orders that are over."""
        return self.snapshot(Family.FINISHED_ORDERS)

    def live_orders(self) -> Snapshot[Order]:
        """Orders the server may still fill: waiting ("0"), working ("1") and partly filled ("2")."""
        return self.snapshot(Family.LIVE_ORDERS)

    def done_orders(self) -> Snapshot[Order]:
        """Orders that are over: filled ("3"), cancelled ("4"), expired ("5"), rejected ("6")."""
        return self.snapshot(Family.DONE_ORDERS)

    def unconfirmed_orders(self) -> Snapshot[Order]:
        """Live orders the last reload after a reconnect could not confirm: the server listed them
        neither working nor finished. An image of one confirms it again."""
        return self.snapshot(Family.UNCONFIRMED_ORDERS)

    def positions(self) -> Snapshot[Position]:
        """Open positions of the last position reply."""
        return self.snapshot(Family.POSITIONS)

    def fills(self) -> Snapshot[Fill]:
        """Fills of the last fill reply."""
        return self.snapshot(Family.FILLS)

    def position_updates(self) -> Snapshot[PositionUpdate]:
        """The server's pushed positions: per account and contract, the net quantity and average price
        after the latest fill, as the update pushed with it said (no query needed)."""
        return self.snapshot(Family.POSITION_UPDATES)

    def history(self) -> Snapshot[HistoryOrder]:
        """Finished orders of the last history reply."""
        return self.snapshot(Family.HISTORY)

    def bod_positions(self) -> Snapshot[Position]:
        """Beginning-of-day positions."""
        return self.snapshot(Family.BOD_POSITIONS)

    def account(self) -> Account:
        """The account summary."""
        return self._one(Family.ACCOUNT)

    def currencies(self) -> Snapshot[Currency]:
        """The account's currencies."""
        return self.snapshot(Family.CURRENCIES)

    def session(self) -> Session:
        """The session."""
        return self._one(Family.SESSION)

    def order_types(self) -> dict[str, str]:
        """The order types the session reply named."""
        return {e.key: e.value for e in self.snapshot(Family.SESSION_ORDER_TYPES)}

    def last_error(self) -> LastError:
        """The last error a server reported."""
        return self._one(Family.ERRORS)

    def rejected_order(self) -> RejectedOrder:
        """The last rejected order."""
        return self._one(Family.REJECTED_ORDER)

    def ratios(self) -> dict[str, str]:
        """Margin ratios by contract."""
        return {r.contract: r.ratio for r in self.snapshot(Family.RATIOS)}

    def calculation(self) -> Calculation:
        """The last order calculation's answer."""
        return self._one(Family.CALCULATION)

    def summary_working(self) -> Snapshot[PositionSummary]:
        """Per-contract positions with working orders."""
        return self.snapshot(Family.SUMMARY_WORKING)

    def summary_fills(self) -> Snapshot[PositionSummary]:
        """Per-contract positions from fills."""
        return self.snapshot(Family.SUMMARY_FILLS)

    def log_state(self) -> LogState:
        """Where the process's logs go and whether records were lost."""
        return self._one(Family.LOG_STATE)

    def wait_until(self, done: Callable[[], bool], family: Family = Family.ORDERS, timeout: float = 10.0,
                   poll: float = 0.01) -> bool:
        """Polls a family's change counter and asks done() each time it moves; done()'s last answer.

        Gives up after timeout seconds.
        """
        deadline = time.monotonic() + timeout
        seen = None
        while True:
            now = self.counter(family)
            if now != seen:
                seen = now
                if done():
                    return True
            if time.monotonic() >= deadline:
                return done()
            time.sleep(poll)
