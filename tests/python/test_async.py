"""Awaited calls and events: the loop never blocks, a cancelled await never cuts a request, and the example runs."""

from __future__ import annotations

import asyncio
import re
import subprocess
import sys
import threading
import time
from collections.abc import Awaitable, Callable
from pathlib import Path

import pytest

import kestrix
from kestrix import EventKind
from kestrix.sim import Simulator

from conftest import limit_buy

PYTHON = Path(__file__).resolve().parents[2] / "python"
BOUND = 10.0  # seconds: far above what any wait here takes


def run(coroutine: Awaitable[object]) -> object:
    return asyncio.run(asyncio.wait_for(coroutine, 60))  # type: ignore[arg-type]


async def until(done: Callable[[], bool]) -> bool:
    """Polls done() without blocking the loop, for up to BOUND seconds."""
    deadline = time.monotonic() + BOUND
    while not done():
        if time.monotonic() > deadline:
            return False
        await asyncio.sleep(0.005)
    return True


def test_an_awaited_call_leaves_the_loop_running(engine: kestrix.Engine) -> None:
    engine.set_time_limit(300)  # a ping is never answered: the call waits the whole limit

    async def main() -> tuple[kestrix.CallResult, int]:
        ticks = 0
        stop = asyncio.Event()

        async def ticker() -> None:
            nonlocal ticks
            while not stop.is_set():
                ticks += 1
                await asyncio.sleep(0.01)

        ticking = asyncio.create_task(ticker())
        result = await engine.call_async(kestrix.Ping())
        stop.set()
        await ticking
        return result, ticks

    result, ticks = run(main())  # type: ignore[misc]
    assert result.outcome is kestrix.Outcome.NO_ANSWER
    assert ticks >= 5  # some 30 while the call waited; a blocking call would allow one


def test_bad_fields_raise_before_anything_is_sent(control: Simulator) -> None:
    async def main() -> None:
        async with kestrix.Engine() as engine:
            (await engine.login_async("demo", "demo", **control.servers)).check()
            with pytest.raises(TypeError):
                await engine.call_async(kestrix.AddOrder(contract="FUTA", quantity=1.5))  # type: ignore[arg-type]
            with pytest.raises(kestrix.UnknownFieldError):
                await engine.send_async(kestrix.ActionType.ADD_ORDER, colour="red")

    run(main())
    assert control.received("its", "ORD|add|") == 0


def test_a_call_cancelled_under_way_ends_in_its_thread_and_keeps_its_result(control: Simulator) -> None:
    async def main() -> kestrix.Engine:
        async with kestrix.Engine() as engine:
            (await engine.login_async("demo", "demo", **control.servers)).check()
            control.pause("its")  # the order goes out; its answer waits
            placing = asyncio.create_task(engine.call_async(limit_buy()))
            assert await until(lambda: control.received("its", "ORD|add|") == 1)
            placing.cancel()
            with pytest.raises(asyncio.CancelledError):
                await placing
            assert engine.unawaited_calls == []  # still under way
            control.resume("its")
            assert await until(lambda: bool(engine.unawaited_calls))
            kept = engine.unawaited_calls[0]
            assert kept.request == kestrix.ActionType.ADD_ORDER and kept.fields["contract"] == "FUTA"
            assert kept.result is not None and kept.result.ok and kept.error is None
            assert engine.order(kept.result.orders[0]) is not None
        return engine

    run(main())
    assert control.received("its", "ORD|add|") == 1  # sent once, whole


def test_a_call_cancelled_while_waiting_for_a_thread_is_never_sent(control: Simulator) -> None:
    async def main() -> list[kestrix.UnawaitedCall]:
        async with kestrix.Engine(async_workers=1, time_limit_ms=200) as engine:
            (await engine.login_async("demo", "demo", **control.servers)).check()
            busy = asyncio.create_task(engine.call_async(kestrix.Ping()))  # holds the only thread for 200 ms
            placing = asyncio.create_task(engine.call_async(limit_buy()))
            await asyncio.sleep(0.05)
            placing.cancel()
            with pytest.raises(asyncio.CancelledError):
                await placing
            assert (await busy).outcome is kestrix.Outcome.NO_ANSWER
            assert (await engine.call_async(kestrix.Ping())).outcome is kestrix.Outcome.NO_ANSWER  # the thread is free
            return engine.unawaited_calls

    assert run(main()) == []
    assert control.received("its", "ORD|add|") == 0


def test_closing_the_engine_stops_awaited_calls_not_yet_started(control: Simulator) -> None:
    async def main() -> None:
        engine = kestrix.Engine(async_workers=1, time_limit_ms=200)
        async with engine:
            (await engine.login_async("demo", "demo", **control.servers)).check()
            busy = asyncio.create_task(engine.call_async(kestrix.Ping()))
            placing = asyncio.create_task(engine.call_async(limit_buy()))
            await asyncio.sleep(0.05)
            await engine.close_async()
            with pytest.raises(kestrix.StoppedError, match="nothing was sent"):
                await placing  # not a bare CancelledError: the task itself was not cancelled
            await busy
        with pytest.raises(kestrix.StoppedError):
            await engine.call_async(limit_buy())

    run(main())
    assert control.received("its", "ORD|add|") == 0


def test_events_wake_an_awaiting_reader_and_iterate(sim: Simulator) -> None:
    async def main() -> None:
        async with kestrix.Engine(events=True) as engine:
            (await engine.login_async("demo", "demo", **sim.servers)).check()
            engine.pending_events()
            # Waiting first: only the engine's thread, through the loop, can end this wait in time.
            waiting = asyncio.create_task(engine.wait_for_event_async(lambda e: e.kind == EventKind.ORDERS, BOUND))
            await asyncio.sleep(0.05)
            started = time.monotonic()
            await engine.send_async(limit_buy())
            assert await waiting is not None and time.monotonic() - started < BOUND / 2

            await engine.call_async(limit_buy())
            kinds = [event.kind async for event in engine.events_async(timeout=0.3)]
            assert EventKind.ORDERS in kinds
            assert await engine.next_event_async(timeout=0) is None

            engine.on_event(lambda event: 1 / 0)
            await engine.call_async(limit_buy())
            with pytest.raises(kestrix.CallbackError):
                await engine.wait_for_event_async(lambda e: False, BOUND)
            engine.on_event(None)

            engine.watch_events(False)
            with pytest.raises(kestrix.KestrixError, match="not queued"):
                await engine.next_event_async()

    run(main())


def test_watch_follows_events_on_the_loops_thread_from_a_running_loop(engine: kestrix.Engine) -> None:
    seen: list[tuple[kestrix.Event, threading.Thread]] = []

    def cell() -> kestrix.EventWatcher:
        # As a notebook cell: plain code inside the kernel's running loop, which must return at once.
        def follow(event: kestrix.Event) -> None:
            seen.append((event, threading.current_thread()))
            raise ValueError("a bad cell")

        return engine.watch(follow)

    async def main() -> kestrix.EventWatcher:
        watcher = cell()
        await engine.call_async(limit_buy())
        assert await until(lambda: any(event.kind == EventKind.ORDERS for event, _ in seen))
        assert watcher.running and watcher.errors and isinstance(watcher.errors[0], ValueError)
        watcher.stop()
        await asyncio.sleep(0)
        return watcher

    watcher = run(main())
    assert not watcher.running  # type: ignore[attr-defined]
    assert all(thread is threading.main_thread() for _, thread in seen)
    with pytest.raises(RuntimeError, match="running event loop"):
        engine.watch(print)


EXAMPLE = PYTHON / "examples" / "async_fills.py"


def test_the_async_example_prints_each_fill_and_is_the_one_the_readme_shows() -> None:
    script = EXAMPLE.read_text()
    quoted = re.search(r"<!-- example: examples/async_fills.py -->\n```python\n(.*?)```",
                       (PYTHON / "README.md").read_text(), re.S)
    assert quoted and quoted.group(1) == script, "python/README.md must quote examples/async_fills.py as it is"
    assert len(script.splitlines()) <= 20
    ran = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True, timeout=120)
    assert ran.returncode == 0, ran.stderr
    fills = [line.split() for line in ran.stdout.splitlines() if line.startswith("fill:")]
    assert sorted((lots, price) for _, _, lots, _, price in fills) == [("1", "4500.00"), ("2", "4500.00"),
                                                                         ("3", "4500.00")]
