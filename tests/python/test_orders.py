"""Every order kind placed, answered with its numbers, then changed, cancelled or filled."""

from __future__ import annotations

import pytest

import kestrix
from kestrix import Outcome
from kestrix.sim import Simulator

from conftest import ACCOUNT, limit_buy

COMMON = dict(contract="FUTA", quantity="1", account=ACCOUNT)

# (request, orders it places, the status each starts with)
ORDER_KINDS = {
    "limit": (limit_buy(), ["1"]),
    "market": (kestrix.AddOrder(side="0", price="4500.00", order_type=1, **COMMON), ["3"]),
    "limit with tag 41": (kestrix.AddOrder41(side="0", price="4480.00", order_type=2, tag41="1", **COMMON), ["1"]),
    "stop": (kestrix.StopOrder(side="1", price="4480.00", stop_dir="1", act_price="4480.00", **COMMON), ["0"]),
    "stop with its own price": (kestrix.StopOrder2(side="1", price="4480.00", stop_dir="1", act_price="4480.00",
                                                   exe_price="4479.00", **COMMON), ["0"]),
    "time window": (kestrix.TtsOrder(side="0", price="4480.00", act_date="20240102", act_time="100000",
                                     end_date="20240102", end_time="110000", **COMMON), ["0"]),
    "oco": (kestrix.OcoOrder(side="1", price="4520.00", stop_dir="1", act_price="4475.00", **COMMON), ["1", "0"]),
    "oao": (kestrix.OaoOrder(leg1_contract="FUTA", leg1_price="4480.00", leg1_quantity="1", leg1_side="0",
                             leg2_contract="FUTA", leg2_price="4510.00", leg2_quantity="1", leg2_side="1",
                             leg3_contract="FUTA", leg3_price="4530.00", leg3_quantity="1", leg3_side="1",
                             account=ACCOUNT), ["1", "0", "0"]),
}


def statuses(engine: kestrix.Engine, numbers: list[str]) -> list[str]:
    by_number = {o.order_no: o.status for o in engine.orders()}
    return [by_number.get(n, "") for n in numbers]


@pytest.mark.parametrize("kind", ORDER_KINDS)
def test_each_order_kind_is_answered_with_the_numbers_of_its_orders(engine: kestrix.Engine, kind: str) -> None:
    request, expected = ORDER_KINDS[kind]
    result = engine.call(request).check()
    # One number per leg, each after its image came.
    numbers = [str(100001 + i) for i in range(len(expected))]
    assert result.orders == numbers
    assert engine.wait_until(lambda: statuses(engine, numbers) == expected, timeout=5), statuses(engine, numbers)


def test_the_same_order_given_as_keywords_is_the_same_request(engine: kestrix.Engine) -> None:
    result = engine.call(kestrix.ActionType.ADD_ORDER, **limit_buy().fields()).check()
    assert engine.order(result.orders[0]).price == "4480.00"


def test_a_change_then_a_cancel(engine: kestrix.Engine) -> None:
    order_no = engine.call(limit_buy()).check().orders[0]
    engine.call(kestrix.ChangeOrder(order_no=order_no, price="4470.00", quantity=3)).check()
    assert engine.wait_until(lambda: engine.order(order_no).quantity == "3")
    assert engine.order(order_no).price == "4470.00"
    engine.send(kestrix.CancelOrder(order_no=order_no))
    assert engine.wait_until(lambda: engine.order(order_no).status == "4")
    assert [o.order_no for o in engine.finished_orders()] == [order_no]
    assert engine.working_orders() == []


def test_a_limit_order_fills_when_the_market_reaches_it(engine: kestrix.Engine, control: Simulator) -> None:
    order_no = engine.call(limit_buy(quantity=2)).check().orders[0]
    control.set_price("FUTA", "4480.00")
    assert engine.wait_until(lambda: engine.order(order_no).status == "3")
    assert control.position(ACCOUNT, "FUTA") == 4  # 2 held since the day's start
    engine.call(kestrix.QueryPosition(account=ACCOUNT)).check()
    assert [(p.contract, p.quantity) for p in engine.positions()] == [("FUTA", "4")]


def test_a_partial_fill_from_the_broker(engine: kestrix.Engine, control: Simulator) -> None:
    order_no = engine.call(limit_buy(quantity=3)).check().orders[0]
    assert control.fill(order_no, 1) == ("2", "1")
    assert engine.wait_until(lambda: engine.order(order_no).filled_quantity == "1")
    assert engine.order(order_no).status == "2"
    assert control.cancel(order_no) == "4"
    assert engine.wait_until(lambda: engine.order(order_no).status == "4")
