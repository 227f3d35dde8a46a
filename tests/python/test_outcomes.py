"""Each way a blocking call ends, as a value and as its exception."""

from __future__ import annotations

import signal
import subprocess
import sys
import time

import pytest

import kestrix
from kestrix import Outcome, _native
from kestrix.sim import Simulator

from conftest import ACCOUNT, limit_buy


def test_a_rejected_order_carries_the_servers_code_and_text(engine: kestrix.Engine) -> None:
    result = engine.call(limit_buy(contract="NOPE"))
    assert (result.outcome, result.code, result.orders) == (Outcome.REJECTED, "140", [])
    assert result.text
    with pytest.raises(kestrix.RejectedError, match="140"):
        result.check()
    assert engine.rejected_order().tag39 == "140"


def test_a_server_error_carries_the_servers_code(engine: kestrix.Engine) -> None:
    result = engine.call(kestrix.QueryAccount(account="NOSUCH"))
    assert (result.outcome, result.code) == (Outcome.SERVER_ERROR, "110")
    with pytest.raises(kestrix.ServerError):
        result.check()


# (request the engine makes no line from, the reason it gives)
UNSENDABLE = [
    (kestrix.CustomQuery(query_kind=0), kestrix.Refusal.MISSING_VALUE),
    (kestrix.StopOrder(contract="FUTA", side="1", quantity="1", stop_dir="1", act_price="4480,00"),
     kestrix.Refusal.UNSAFE_VALUE),
]


@pytest.mark.parametrize("unsendable, reason", UNSENDABLE)
def test_a_request_the_engine_cannot_make_is_refused_with_the_reason(engine: kestrix.Engine,
                                                                     unsendable: kestrix.Action,
                                                                     reason: kestrix.Refusal) -> None:
    result = engine.call(unsendable)
    assert (result.outcome, result.refusal) == (Outcome.REFUSED, reason)
    assert result.text == _native.text(_native.lib.kx_refusal_name(reason))
    with pytest.raises(kestrix.RefusedError) as raised:
        result.check()
    assert raised.value.result is result
    assert reason.name.lower().replace("_", " ") in str(raised.value) and result.text in str(raised.value)
    with pytest.raises(kestrix.RefusedError):
        engine.send(unsendable)
    assert engine.call(kestrix.QueryAccount(account=ACCOUNT)).check().refusal is kestrix.Refusal.NONE


def test_an_engine_not_logged_in_is_offline_and_one_not_started_stopped() -> None:
    with kestrix.Engine() as engine:
        assert engine.call(kestrix.QueryAccount(account=ACCOUNT)).outcome is Outcome.OFFLINE
        with pytest.raises(kestrix.OfflineError):
            engine.send(kestrix.QueryAccount(account=ACCOUNT))
    idle = kestrix.Engine()
    try:
        result = idle.call(kestrix.QueryAccount(account=ACCOUNT))
        assert (result.outcome, result.refusal) == (Outcome.STOPPED, kestrix.Refusal.NOT_STARTED)
        with pytest.raises(kestrix.StoppedError, match="not started"):
            result.check()
    finally:
        idle.close()


def test_a_muted_server_gives_no_answer_within_the_limit(engine: kestrix.Engine, control: Simulator) -> None:
    control.mute("its")
    engine.set_time_limit(200)
    result = engine.call(kestrix.QueryAccount(account=ACCOUNT))
    assert result.outcome is Outcome.NO_ANSWER and result.elapsed_ms >= 190
    with pytest.raises(kestrix.NoAnswerError):
        result.check()
    assert isinstance(kestrix.NoAnswerError(result), TimeoutError)


def test_a_stop_during_the_wait_ends_the_call_as_stopped(engine: kestrix.Engine, control: Simulator) -> None:
    import threading

    control.mute("its")
    engine.set_time_limit(60000)
    stopper = threading.Timer(0.3, engine.stop)
    stopper.start()
    result = engine.call(kestrix.QueryAccount(account=ACCOUNT))
    stopper.join()
    assert result.outcome is Outcome.STOPPED


def _history_answered_by(engine: kestrix.Engine, control: Simulator, pages: list[str]) -> kestrix.CallResult:
    """The history query, its request awaited with ITS muted, then answered by the pages as given."""
    import threading
    import time

    before = control.received("its", "ITS|history")
    control.mute("its")
    results: list[kestrix.CallResult] = []
    caller = threading.Thread(target=lambda: results.append(engine.call(kestrix.QueryHistory(account=ACCOUNT))))
    caller.start()
    deadline = time.monotonic() + 5
    while control.received("its", "ITS|history") == before and time.monotonic() < deadline:
        time.sleep(0.005)
    control.unmute("its")
    for page in pages:
        control.send("its", page)
    caller.join()
    return results[0]


def test_a_paged_query_ends_with_its_last_page_or_says_how_much_came(engine: kestrix.Engine,
                                                                   control: Simulator) -> None:
    engine.set_time_limit(600)
    result = _history_answered_by(engine, control, ["history|1/2|0|FUTA|6|7001|5|3|"])
    assert (result.outcome, result.text) == (Outcome.PARTIAL, "1 of 2 rows")
    with pytest.raises(kestrix.PartialError, match="1 of 2 rows"):
        result.check()

    result = _history_answered_by(engine, control, ["history|1/2|0|FUTA|6|7001|5|3|",
                                                    "history|2/2|0|FUTA|6|7002|5|4|"])
    assert result.outcome is Outcome.ANSWERED
    assert [h.order_no for h in engine.history()] == ["7001", "7002"]


# The child: logs in, sends an order the simulator holds back and waits on it
# with a long limit; a SIGINT raises CallInterrupted, whose pending call still
# ends with the order's number once the answer comes.
_INTERRUPTED_CALL = """
import sys, time
import kestrix
ssm, its = int(sys.argv[1]), int(sys.argv[2])
with kestrix.Engine(time_limit_ms=30000) as engine:
    engine.login("demo", "demo", ssm_port=ssm, its_port=its).check()
    print("ready", flush=True)
    try:
        engine.call(kestrix.AddOrder(contract="FUTA", side=kestrix.Side.BUY, quantity=1, price="4480.00",
                                     account="DEMO001", order_type=kestrix.OrderType.LIMIT))
        print("not interrupted", flush=True)
    except kestrix.CallInterrupted as interrupted:
        print("interrupted", time.monotonic(), interrupted.pending.done(), flush=True)
        result = interrupted.pending.result(20)
        print("result", result.outcome.name, ",".join(result.orders), flush=True)
"""


def test_ctrl_c_interrupts_a_waiting_call_at_once_and_keeps_its_result(control: Simulator) -> None:
    child = subprocess.Popen([sys.executable, "-c", _INTERRUPTED_CALL, str(control.ssm_port), str(control.its_port)],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout is not None
        assert child.stdout.readline().strip() == "ready"
        control.pause("its")
        deadline = time.monotonic() + 10
        while control.received("its", "ORD|add|") == 0:
            assert time.monotonic() < deadline, "the order did not go out"
            time.sleep(0.01)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        words = child.stdout.readline().split()
        assert words[:1] == ["interrupted"], words
        # Far above the ~50 ms the wait takes: the call's limit is 30 s.
        assert float(words[1]) - sent < 2.0
        assert words[2] == "False"  # the call was still waiting
        control.resume("its")
        outcome, orders = child.stdout.readline().split()[1:]
        assert outcome == "ANSWERED" and orders, (outcome, orders)
        assert control.orders(ACCOUNT) == [orders]
        assert child.wait(20) == 0
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
