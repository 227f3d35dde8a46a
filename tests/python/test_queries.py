"""Every query answered and its family filled, after a session with a fill."""

from __future__ import annotations

from collections.abc import Callable

import pytest

import kestrix
from kestrix import Family

from conftest import ACCOUNT, limit_buy

# (request, the family it fills, what its rows must show)
QUERIES: dict[str, tuple[kestrix.Action, Family, Callable[[list], bool]]] = {
    "account": (kestrix.QueryAccount(account=ACCOUNT), Family.ACCOUNT, lambda rows: rows[0].balance != ""),
    "plain account": (kestrix.PlainQueryAccount(account=ACCOUNT), Family.ACCOUNT, lambda rows: rows[0].balance != ""),
    "positions": (kestrix.QueryPosition(account=ACCOUNT), Family.POSITIONS,
                  lambda rows: [(p.contract, p.quantity) for p in rows] == [("FUTA", "3")]),
    "fills": (kestrix.QueryTrade(account=ACCOUNT), Family.FILLS,
              lambda rows: [(f.contract, f.quantity, f.price) for f in rows] == [("FUTA", "1", "4500.00")]),
    "history": (kestrix.QueryHistory(account=ACCOUNT), Family.HISTORY,
                lambda rows: [h.order_no for h in rows] == ["100001"]),
    "beginning of day": (kestrix.BodData(), Family.BOD_POSITIONS,
                         lambda rows: [(p.contract, p.quantity, p.price) for p in rows] == [("FUTA", "2", "4490.00")]),
    "margin ratio": (kestrix.CustomQuery(query_kind=1, contract="FUTA"), Family.RATIOS,
                     lambda rows: [r.contract for r in rows] == ["FUTA"] and rows[0].ratio != ""),
    "working orders": (kestrix.QuerySubOrder(account=ACCOUNT), Family.WORKING_ORDERS,
                       lambda rows: [o.order_no for o in rows] == ["100002"]),
    "calculation": (kestrix.CalcOrder(contract="FUTA", price="4500.00", quantity=2, account=ACCOUNT),
                    Family.CALCULATION, lambda rows: rows[0].quantity == "2" and rows[0].tag100 != ""),
}


@pytest.fixture
def traded(engine: kestrix.Engine) -> kestrix.Engine:
    """demo with one filled buy (at the last price) and one working buy."""
    filled = engine.call(limit_buy(price="4500.00")).check().orders[0]
    engine.call(limit_buy(price="4400.00")).check()
    assert engine.wait_until(lambda: engine.order(filled).status == "3")
    return engine


@pytest.mark.parametrize("name", QUERIES)
def test_each_query_is_answered_and_fills_its_family(traded: kestrix.Engine, name: str) -> None:
    request, family, shows = QUERIES[name]
    traded.call(request).check()
    assert traded.wait_until(lambda: shows(traded.snapshot(family)), family, timeout=5), traded.snapshot(family)


def test_the_working_order_query_of_a_book_with_none_is_the_servers_no_data(engine: kestrix.Engine) -> None:
    result = engine.call(kestrix.QuerySubOrder(account=ACCOUNT))
    assert (result.outcome, result.code) == (kestrix.Outcome.SERVER_ERROR, "130")


def test_the_account_query_brings_every_currency(traded: kestrix.Engine) -> None:
    traded.call(kestrix.QueryAccount(account=ACCOUNT)).check()
    assert traded.wait_until(lambda: {c.currency for c in traded.currencies()} == {"USD", "HKD"}, Family.ACCOUNT)


def test_both_position_summaries(traded: kestrix.Engine) -> None:
    traded.call(kestrix.QueryPosition(account=ACCOUNT)).check()
    traded.call(kestrix.QueryTrade(account=ACCOUNT)).check()
    traded.call(kestrix.BodData()).check()
    from_fills = traded.summary_fills()
    assert [(s.contract, s.net_quantity, s.bod_quantity) for s in from_fills] == [("FUTA", "3", "2")]
    assert from_fills[0].buy_amount == pytest.approx(4500.0) and isinstance(from_fills[0].average_price, float)
    assert [s.contract for s in traded.summary_working()] == ["FUTA"]
