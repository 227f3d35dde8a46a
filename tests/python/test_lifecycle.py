"""Closing an engine from its own callback, its collection there, stop() there, and the callback errors kept.

The closing cases run in a child interpreter: what they guard against takes
the whole interpreter down.
"""

from __future__ import annotations

import subprocess
import sys
import textwrap
import time

import pytest

import kestrix
from kestrix import EventKind
from kestrix.sim import Simulator

from conftest import limit_buy

_PRELUDE = """
import gc, sys, threading, time
import kestrix
from kestrix.sim import Simulator

def order():
    return kestrix.AddOrder(contract="FUTA", side="0", quantity="1", price="4480.00", account="DEMO001",
                            order_type=2)

def logged_in(sim):
    engine = kestrix.Engine()
    engine.start()
    engine.login("demo", "demo", **sim.servers).check()
    return engine

def wait(flag):
    deadline = time.monotonic() + 10
    while not flag.is_set() and time.monotonic() < deadline:
        time.sleep(0.005)
    return flag.is_set()
"""

_CLOSE_INSIDE = """
with Simulator() as sim:
    engine = logged_in(sim)
    closed = threading.Event()

    def close_here(event):
        if event.kind == kestrix.EventKind.ORDERS and not closed.is_set():
            engine.close()
            closed.set()

    engine.on_event(close_here)
    engine.send(order())
    assert wait(closed), "the callback did not run"
"""

_COLLECTED_INSIDE = """
with Simulator() as sim:
    engine = logged_in(sim)
    dropped = threading.Event()
    collected = threading.Event()

    def collect_here(event, engine=engine):  # the callback holds its engine: a cycle
        if dropped.is_set() and not collected.is_set():
            gc.collect()  # the engine goes here, on its own thread
            collected.set()

    engine.on_event(collect_here)
    gc.collect()
    gc.disable()
    del engine, collect_here
    dropped.set()
    sim.close_connections("its")  # an event for the callback
    assert wait(collected), "the callback did not run"
    gc.enable()
"""


@pytest.mark.parametrize("script", [
    pytest.param(_CLOSE_INSIDE, id="close_inside_callback"),
    pytest.param(_COLLECTED_INSIDE, id="collected_inside_callback"),
])
def test_an_engine_freed_from_its_own_callback_leaves_the_interpreter_whole(script: str, sim: Simulator) -> None:
    if not sim.control_port:
        pytest.skip("this kestrix-sim has no control port")
    child = subprocess.run([sys.executable, "-c", textwrap.dedent(_PRELUDE + script) + "\nprint('whole')\n"],
                           capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr[-3000:]
    assert child.stdout.strip().endswith("whole")


def test_an_engine_closed_inside_its_callback_reads_closed_at_once(engine: kestrix.Engine) -> None:
    seen: list[BaseException] = []

    def close_and_use(event: kestrix.Event) -> None:
        if event.kind != EventKind.ORDERS or seen:
            return
        engine.close()
        try:
            engine.status(2)
        except kestrix.StoppedError as error:
            seen.append(error)

    engine.on_event(close_and_use)
    engine.send(limit_buy())
    deadline = time.monotonic() + 10
    while not seen and time.monotonic() < deadline:
        time.sleep(0.005)
    assert seen and "closed" in str(seen[0])


def test_stop_inside_the_callback_raises_and_the_engine_goes_on(engine: kestrix.Engine) -> None:
    raised: list[BaseException] = []

    def stop_here(event: kestrix.Event) -> None:
        if event.kind == EventKind.ORDERS and not raised:
            try:
                engine.stop()
            except kestrix.KestrixError as error:
                raised.append(error)

    engine.on_event(stop_here)
    engine.watch_events()
    engine.call(limit_buy()).check()
    assert engine.wait_for_event(lambda e: e.kind == EventKind.ORDERS, timeout=5)
    engine.on_event(None)
    assert raised and "inside the event hook" in str(raised[0])
    assert engine.call(limit_buy("4470.00")).ok  # still started and online


def test_callback_errors_keep_the_latest_and_count_them_all(engine: kestrix.Engine) -> None:
    kept = kestrix.events.EventSink.ERRORS_KEPT
    raised = 0

    def broken(event: kestrix.Event) -> None:
        nonlocal raised
        raised += 1
        raise ValueError(f"bad strategy {raised}")

    engine.on_event(broken)
    engine.watch_events()
    while engine.callback_error_count <= kept + 20:
        engine.call(limit_buy()).check()
    engine.on_event(None)
    errors = engine.callback_errors
    assert len(errors) == kept
    assert engine.callback_error_count == raised
    assert str(errors[-1]) == f"bad strategy {raised}"  # the latest are the ones kept
    with pytest.raises(kestrix.CallbackError) as first:
        engine.pending_events()
    assert str(first.value.__cause__) == "bad strategy 1"  # the first unraised, though no longer kept
