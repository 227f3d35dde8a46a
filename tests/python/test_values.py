"""The one rule for values: quantities are ints, prices go out as the exact text of the value given."""

from __future__ import annotations

from decimal import Decimal

import pytest

import kestrix
from kestrix import OrderStatus, Side
from kestrix.sim import Simulator

from conftest import ACCOUNT, limit_buy

# (price given, the text the request line carries)
PRICES = [
    (Decimal("4480.50"), "4480.50"),  # a Decimal keeps its places
    (Decimal("4.48E+3"), "4480"),  # and never goes out in exponent form
    (4480, "4480"),
    (4480.1, "4480.1"),  # a float's shortest text, not its binary expansion
    (1e-05, "0.00001"),
    ("4480.00", "4480.00"),  # a text as it is
]


def test_a_price_goes_out_as_the_exact_text_of_its_value(engine: kestrix.Engine, control: Simulator) -> None:
    for given, sent in PRICES:
        control.clear_traffic()
        engine.call(limit_buy(price=given))  # type: ignore[arg-type]
        assert control.received("its", f"ORD|add|0|FUTA|10|{ACCOUNT}|11|0|4|1|3|{sent}|40|2|") == 1, given


def test_quantities_are_ints_whether_the_library_keeps_them_as_text_or_number(engine: kestrix.Engine) -> None:
    # AddOrder's quantity is a text field of the library, ChangeOrder's a number field: both take an int.
    order_no = engine.call(limit_buy(quantity=2)).check().orders[0]
    assert engine.wait_until(lambda: engine.order(order_no).quantity == "2")
    engine.call(kestrix.ChangeOrder(order_no=order_no, price=Decimal("4470.00"), quantity=3)).check()
    assert engine.wait_until(lambda: engine.order(order_no).quantity == "3")
    # CalcOrder keeps side and quantity as numbers: a Side and an int reach it like any order's.
    calc = kestrix.CalcOrder(contract="FUTA", price=4500, quantity=2, side=Side.SELL, account=ACCOUNT)
    engine.call(calc).check()
    assert engine.calculation().quantity == "2" and engine.calculation().side == Side.SELL


def test_order_records_carry_status_and_side_as_their_enums(engine: kestrix.Engine) -> None:
    order_no = engine.call(limit_buy()).check().orders[0]
    assert engine.wait_until(lambda: engine.order(order_no).status == OrderStatus.WORKING)
    order = engine.order(order_no)
    assert order.status is OrderStatus.WORKING and order.side is Side.BUY
    assert order.status == "1" and order.status.live  # still the text the server sent
