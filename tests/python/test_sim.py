"""kestrix.sim.Simulator: the program on free ports, its control commands as methods."""

from __future__ import annotations

import subprocess
import sys
import time

import pytest

import kestrix
from kestrix import Outcome
from kestrix.sim import Simulator, SimulatorError

from conftest import ACCOUNT, limit_buy


def test_it_listens_on_free_ports_and_stops_on_exit() -> None:
    with Simulator() as first, Simulator() as second:
        ports = {first.ssm_port, first.its_port, first.curr_port, second.ssm_port, second.its_port, second.curr_port}
        assert len(ports) == 6 and 0 not in ports
        process = first._process
    assert process is not None and process.poll() is not None


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="the child's end with its parent is Linux's")
def test_the_program_ends_when_the_interpreter_crashes() -> None:
    crash = ("import os, sys\nfrom kestrix.sim import Simulator\nsim = Simulator().start()\n"
             "print(sim._process.pid, flush=True)\nos.abort()\n")
    child = subprocess.run([sys.executable, "-c", crash], capture_output=True, text=True, timeout=60)
    assert child.returncode != 0
    pid = int(child.stdout.split()[0])
    deadline = time.monotonic() + 10
    while _running(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not _running(pid), "kestrix-sim outlived the interpreter that started it"


def _running(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(")")[-1].split()[0] != "Z"  # a zombie has ended
    except FileNotFoundError:
        return False


def test_a_program_that_is_not_the_simulator_is_reported(tmp_path) -> None:
    fake = tmp_path / "fake-sim"
    fake.write_text("#!/bin/sh\necho nothing to see\n")
    fake.chmod(0o755)
    with pytest.raises(SimulatorError, match="did not report its ports"):
        Simulator(program=str(fake), control=False).start()


def test_control_commands_drive_the_market_and_the_book(engine: kestrix.Engine, control: Simulator) -> None:
    assert control.price("FUTA") == "4500.00"
    order_no = engine.call(limit_buy()).check().orders[0]
    assert control.orders(ACCOUNT) == [order_no]
    assert control.status(order_no) == ("1", "0", "1")
    assert control.move("FUTA", -80) == "4480.00"
    assert engine.wait_until(lambda: engine.order(order_no).status == "3")
    assert control.position(ACCOUNT, "FUTA") == 3
    assert control.received("its", "ORD|add|") == 1


def test_a_failed_command_raises_with_the_simulators_reason(control: Simulator) -> None:
    with pytest.raises(SimulatorError, match="unknown order"):
        control.fill("999999")
    with pytest.raises(SimulatorError, match="unknown command"):
        control.command("frob")
    with pytest.raises(ValueError):
        control.command("price FUTA\nkick demo")
    assert control.price("FUTA") == "4500.00"  # the connection goes on after an error


def test_broker_limits_refuse_orders_and_read_back(engine: kestrix.Engine, control: Simulator) -> None:
    assert (control.credit_check(), control.max_order(), control.position_limit("FUTA")) == (False, 0, 0)
    cases = [  # DEMO001 holds 2 FUTA; one lot at 4480.00 costs 17922.00 of its 464000.00
        (lambda: control.max_order(5), 6, "148"),
        (lambda: control.position_limit("FUTA", 3), 2, "149"),
        (lambda: control.credit_check(True), 26, "147"),
    ]
    for set_limit, quantity, code in cases:
        set_limit()
        result = engine.call(limit_buy(quantity=quantity))
        assert (result.outcome, result.code, result.orders) == (Outcome.REJECTED, code, [])
        assert (control.max_order(0), control.position_limit("FUTA", 0), control.credit_check(False)) == (0, 0, False)
    assert engine.call(limit_buy(quantity=26)).outcome is Outcome.ANSWERED  # every limit off again
    with pytest.raises(SimulatorError, match="unknown contract"):
        control.position_limit("FUTZ", 1)


def test_a_kick_ends_the_session(engine: kestrix.Engine, control: Simulator) -> None:
    control.kick("demo")
    assert engine.wait_until(lambda: engine.status(1) != 2, kestrix.Family.SESSION, timeout=5)
