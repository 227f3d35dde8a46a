"""Events as a callback and as a queue, and the reconnect policy."""

from __future__ import annotations

import gc
import threading
import time

import pytest

import kestrix
from kestrix import EventKind, EventReason, ReconnectPolicy
from kestrix.sim import Simulator

from conftest import ACCOUNT, limit_buy

ITS = 2
OFFLINE = 3


def quick_policy(**changes: object) -> ReconnectPolicy:
    policy = ReconnectPolicy(account=ACCOUNT, initial_backoff_ms=100, max_backoff_ms=1000)
    for name, value in changes.items():
        setattr(policy, name, value)
    return policy


def is_kind(kind: EventKind):
    return lambda event: event.kind == kind


def test_a_drop_and_the_reconnect_come_as_events(control: Simulator) -> None:
    with kestrix.Engine(events=True) as engine:
        engine.set_reconnect_policy(quick_policy())
        engine.login("demo", "demo", **control.servers).check()
        order_no = engine.call(limit_buy()).check().orders[0]
        assert engine.wait_for_event(is_kind(EventKind.ORDERS))

        control.close_connections("its")
        dropped = engine.wait_for_event(lambda e: e.kind == EventKind.CONNECTION and e.connection == ITS
                                        and e.state == OFFLINE)
        assert dropped and dropped.reason is EventReason.CLOSED_BY_SERVER
        attempt = engine.wait_for_event(is_kind(EventKind.RECONNECTING))
        assert attempt and attempt.attempt == 1 and 0 < attempt.delay_ms <= 100
        reconciled = engine.wait_for_event(is_kind(EventKind.RECONCILED), timeout=20)
        assert reconciled and reconciled.count == 1
        assert engine.status(ITS) == 2
        assert engine.order(order_no).status == "1"
        # The engine reconnected on its own: nothing was placed twice.
        assert control.received("its", "ORD|add|") == 1


def test_the_callback_runs_on_the_engines_thread_and_events_iterate(engine: kestrix.Engine) -> None:
    seen: list[tuple[kestrix.Event, threading.Thread]] = []
    engine.on_event(lambda event: seen.append((event, threading.current_thread())))
    engine.watch_events()
    gc.collect()  # the hook the engine calls is kept alive by the engine, not by this test
    engine.call(limit_buy()).check()
    kinds = [event.kind for event in engine.events(timeout=0.5)]
    assert EventKind.ORDERS in kinds
    assert EventKind.ORDERS in [event.kind for event, _ in seen]
    assert all(thread is not threading.main_thread() for _, thread in seen)


def test_a_callback_that_raises_is_kept_for_the_script(engine: kestrix.Engine) -> None:
    calls = []

    def broken(event: kestrix.Event) -> None:
        calls.append(event)
        raise ValueError("bad strategy")

    engine.on_event(broken)
    engine.watch_events()
    assert engine.call(limit_buy()).ok  # the engine goes on
    with pytest.raises(kestrix.CallbackError) as raised:
        engine.wait_for_event(is_kind(EventKind.ORDERS), timeout=5)
    assert isinstance(raised.value.__cause__, ValueError)
    assert calls and all(isinstance(error, ValueError) for error in engine.callback_errors)

    engine.on_event(None)
    kept = len(engine.callback_errors)
    engine.call(limit_buy("4470.00")).check()
    assert engine.wait_for_event(is_kind(EventKind.ORDERS), timeout=5)  # raised once: the queue reads on
    assert len(engine.callback_errors) == kept  # the removed callback is never called again


def test_a_replaced_callback_is_never_called_again(engine: kestrix.Engine) -> None:
    first: list[kestrix.Event] = []
    second: list[kestrix.Event] = []
    pouring = threading.Event()
    pouring.set()

    def pour() -> None:
        while pouring.is_set():
            engine.send(limit_buy("4470.00"))
            time.sleep(0.001)

    def wait_for(seen: list, count: int) -> bool:
        deadline = time.monotonic() + 10
        while len(seen) < count and time.monotonic() < deadline:
            time.sleep(0.005)
        return len(seen) >= count

    def slow_first(event: kestrix.Event) -> None:
        time.sleep(0.002)  # widens the window in which a replacement could overtake a call
        first.append(event)

    engine.on_event(slow_first)
    sender = threading.Thread(target=pour)
    sender.start()
    try:
        assert wait_for(first, 20)
        engine.on_event(second.append)
        seen = len(first)
        assert wait_for(second, 20)
    finally:
        pouring.clear()
        sender.join()
    assert len(first) == seen


def test_two_engines_keep_their_events_apart(sim: Simulator) -> None:
    with kestrix.Engine(events=True) as demo, kestrix.Engine(events=True) as trader:
        demo.login("demo", "demo", **sim.servers).check()
        trader.login("trader", "trader", **sim.servers).check()
        trader_calls: list[kestrix.Event] = []
        trader.on_event(trader_calls.append)
        trader.pending_events()
        demo.call(limit_buy()).check()
        assert demo.wait_for_event(is_kind(EventKind.ORDERS))
        trader.call(kestrix.QueryPosition(account="DEMO002"))  # a round trip after the order's push
        assert EventKind.ORDERS not in [event.kind for event in trader.pending_events()]
        assert EventKind.ORDERS not in [event.kind for event in trader_calls]


@pytest.mark.parametrize("changes, reason", [
    ({"initial_backoff_ms": 0}, "first wait"),
    ({"max_backoff_ms": 50}, "longest wait"),
    ({"max_backoff_ms": 600_001}, "longest wait"),
    ({"jitter_percent": 101}, "jitter"),
    ({"max_attempts": -1}, "attempts"),
    ({"account": ""}, "account"),
    ({"account": "DEMO|001"}, "'|'"),
])
def test_a_policy_out_of_range_is_refused_with_its_reason(changes: dict, reason: str) -> None:
    with kestrix.Engine() as engine:
        with pytest.raises(kestrix.BadValueError, match=reason):
            engine.set_reconnect_policy(quick_policy(**changes))
        engine.set_reconnect_policy(quick_policy(enabled=False, **changes))  # off: the values are not read
        engine.set_reconnect_policy(None)


@pytest.mark.parametrize("changes, error", [
    ({"initial_backoff_ms": "100"}, TypeError),
    ({"max_attempts": 2**31}, kestrix.BadValueError),
    ({"account": 1}, TypeError),
])
def test_a_policy_of_the_wrong_types_is_refused_in_python(changes: dict, error: type) -> None:
    with kestrix.Engine() as engine, pytest.raises(error):
        engine.set_reconnect_policy(quick_policy(**changes))


def test_reading_an_unwatched_queue_says_how_to_watch(engine: kestrix.Engine) -> None:
    with pytest.raises(kestrix.KestrixError, match="events=True"):
        engine.next_event(timeout=0)


def test_live_orders_and_orders_the_server_no_longer_reports() -> None:
    """live_orders() and done_orders() follow the order's fate, where the legacy pair lists a
    partly filled order under both; a server that lost its state leaves the live order
    unconfirmed until an image of it arrives."""
    first = Simulator().start()
    fresh = None
    try:
        with kestrix.Engine(events=True) as engine:
            engine.set_reconnect_policy(quick_policy())
            engine.login("demo", "demo", **first.servers).check()
            part = engine.call(limit_buy(quantity=2)).check().orders[0]
            gone = engine.call(limit_buy(price="4470.00")).check().orders[0]
            first.fill(part, 1)
            first.cancel(gone)
            assert engine.wait_until(lambda: (engine.order(part).status, engine.order(gone).status) == ("2", "4"),
                                     timeout=5)
            assert [o.order_no for o in engine.live_orders()] == [part]
            assert [o.order_no for o in engine.done_orders()] == [gone]
            assert [o.order_no for o in engine.working_orders()] == [part]  # the legacy rule
            assert sorted(o.order_no for o in engine.finished_orders()) == sorted([part, gone])
            assert engine.unconfirmed_orders() == []

            ports = ["--ssm-port", str(first.ssm_port), "--its-port", str(first.its_port),
                     "--curr-port", str(first.curr_port)]
            first.stop()
            fresh = Simulator(extra_args=ports).start()
            reconciled = engine.wait_for_event(is_kind(EventKind.RECONCILED), timeout=20)
            assert reconciled and reconciled.count == 1 and reconciled.text.endswith("1 unconfirmed")
            assert [o.order_no for o in engine.unconfirmed_orders()] == [part]
            fresh.send("its", f"image|ORD_1|6|{part}|0|FUTA|11|0|4|2|3|4480.00|5|4|34|1|39|0|")
            assert engine.wait_until(lambda: engine.order(part).status == "4", timeout=5)
            assert engine.unconfirmed_orders() == []
            assert engine.live_orders() == []
    finally:
        first.stop()
        if fresh is not None:
            fresh.stop()


def _quantity_of(engine: kestrix.Engine, contract: str) -> int | None:
    return next((int(row.quantity) for row in engine.positions() if row.contract == contract), None)


@pytest.mark.parametrize("live_refresh", [False, True], ids=["off", "on"])
def test_live_refresh_keeps_positions_and_fills_current_after_a_fill(control: Simulator, live_refresh: bool) -> None:
    with kestrix.Engine(events=True, live_refresh=live_refresh) as engine:
        engine.login("demo", "demo", **control.servers).check()
        order_no = engine.call(limit_buy()).check().orders[0]
        control.fill(order_no)
        held = control.position(ACCOUNT, "FUTA")
        deadline = time.monotonic() + 10
        while (engine.order(order_no) is None or engine.order(order_no).status != "3") and time.monotonic() < deadline:
            time.sleep(0.005)
        # The server's pushed position after the fill, with or without live refresh.
        def pushed() -> list[int]:
            return [int(row.net_quantity) for row in engine.position_updates()
                    if (row.account, row.contract) == (ACCOUNT, "FUTA")]
        while pushed() != [held] and time.monotonic() < deadline:
            time.sleep(0.005)
        assert pushed() == [held]
        if not live_refresh:
            engine.call(kestrix.QueryAccount(account=ACCOUNT)).check()  # a round trip after the fill's image
            assert control.received("its", "ITS|position|") == 0
            assert control.received("its", "ITS|querytrade|") == 0
            assert engine.positions() == []
            return
        assert engine.wait_for_event(is_kind(EventKind.POSITIONS))
        assert engine.wait_for_event(is_kind(EventKind.FILLS))
        while (_quantity_of(engine, "FUTA") != held or not engine.fills()) and time.monotonic() < deadline:
            time.sleep(0.005)
        assert _quantity_of(engine, "FUTA") == held
        assert engine.fills()
        assert 1 <= control.received("its", "ITS|position|") <= 2
