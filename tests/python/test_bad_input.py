"""Bad input gives a clear Python error and sends nothing."""

from __future__ import annotations

from decimal import Decimal

import pytest

import kestrix
from kestrix.sim import Simulator

from conftest import ACCOUNT, limit_buy

BAD_FIELDS = [
    ({"price": [4480]}, TypeError),
    ({"price": True}, TypeError),
    ({"price": float("nan")}, kestrix.BadValueError),
    ({"price": Decimal("Infinity")}, kestrix.BadValueError),
    ({"quantity": None}, TypeError),
    ({"quantity": 1.5}, TypeError),
    ({"quantity": "1.5"}, kestrix.BadValueError),
    ({"contract": 7}, TypeError),
    ({"order_type": "2"}, TypeError),
    ({"order_type": True}, TypeError),
    ({"order_type": 2**31}, kestrix.BadValueError),
    ({"contract": "FU|TA"}, kestrix.BadValueError),
    ({"account": "DEMO001\n"}, kestrix.BadValueError),
    ({"price": "4480.00\r"}, kestrix.BadValueError),
    ({"contract": "FU\0TA"}, kestrix.BadValueError),
    ({"tag510": "A" * 100_000}, kestrix.BadValueError),
    ({"no_such_field": "1"}, kestrix.UnknownFieldError),
]


@pytest.mark.parametrize("fields, error", BAD_FIELDS, ids=[repr(f)[:40] for f, _ in BAD_FIELDS])
def test_a_bad_field_raises_before_anything_is_sent(engine: kestrix.Engine, fields: dict, error: type) -> None:
    values = {**limit_buy().fields(), **fields}
    with pytest.raises(error) as raised:
        engine.call(kestrix.ActionType.ADD_ORDER, **values)
    assert str(raised.value)
    with pytest.raises(error):
        engine.send(kestrix.ActionType.ADD_ORDER, **values)
    # Nothing reached the server: the next order is the first it numbers.
    assert engine.call(limit_buy()).check().orders == ["100001"]


def test_bad_value_errors_are_value_errors_and_unknown_fields_type_errors() -> None:
    assert issubclass(kestrix.BadValueError, ValueError) and issubclass(kestrix.UnknownFieldError, TypeError)


def test_bad_requests_themselves(engine: kestrix.Engine) -> None:
    with pytest.raises(TypeError):
        engine.call("add_order")  # type: ignore[arg-type]
    with pytest.raises(kestrix.UnknownFieldError):
        engine.call(23)
    with pytest.raises(TypeError):
        engine.call(limit_buy(), price="1")
    with pytest.raises(ValueError):
        engine.set_time_limit(0)


def test_a_bar_in_the_login_is_refused_and_not_sent(sim: Simulator) -> None:
    with kestrix.Engine() as engine:
        result = engine.login("demo|21|x", "demo", **sim.servers)
        assert result.outcome is kestrix.Outcome.REFUSED
        with pytest.raises(TypeError):
            engine.login(b"demo", "demo", **sim.servers)  # type: ignore[arg-type]
        with pytest.raises(kestrix.BadValueError):
            engine.login("demo", "de\0mo", **sim.servers)
        assert engine.login("demo", "demo", **sim.servers).ok
    if sim.control_port:
        assert sim.received("ssm", "login|") == 1


def test_an_empty_password_is_refused_before_anything_connects(sim: Simulator) -> None:
    with kestrix.Engine() as engine:
        result = engine.login("demo", "", **sim.servers)
        assert (result.outcome, result.refusal) == (kestrix.Outcome.REFUSED, kestrix.Refusal.MISSING_VALUE)
        assert "'password'" in result.text
        with pytest.raises(kestrix.RefusedError):
            result.check()
        assert engine.status(1) != 2  # SSM never connected


@pytest.mark.parametrize("ports", [
    {"ssm_port": 65536},  # would wrap round to port 0
    {"its_port": 0},
    {"its_port": -1},
    {"curr_port": 70001},
    {"ssm_port": 2**32 + 7001},  # would wrap round to 7001 on its way to the library
])
def test_a_port_outside_the_range_raises_before_anything_connects(sim: Simulator, ports: dict) -> None:
    with kestrix.Engine() as engine:
        with pytest.raises(kestrix.BadValueError, match="outside 1-65535"):
            engine.login("demo", "demo", **{**sim.servers, **ports})
    if sim.control_port:
        assert sim.received("ssm", "login|") == 0


@pytest.mark.parametrize("order", [kestrix.AddOrder(), kestrix.OcoOrder(contract="FUTA", side="1", price="4480.00"),
                                   kestrix.OaoOrder(leg1_contract="FUTA", leg1_side="0", leg1_quantity="1")],
                         ids=["nothing set", "no quantity", "legs 2 and 3 empty"])
def test_an_order_lacking_what_it_needs_is_refused_unsent(engine: kestrix.Engine, order: kestrix.Action) -> None:
    result = engine.call(order)
    assert (result.outcome, result.refusal) == (kestrix.Outcome.REFUSED, kestrix.Refusal.MISSING_VALUE)
    assert "is empty" in result.text
    with pytest.raises(kestrix.RefusedError, match="is empty"):
        engine.send(order)
    assert engine.call(limit_buy()).check().orders == ["100001"]
