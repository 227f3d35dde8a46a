"""Fixtures: a simulator process per test and engines logged in to it."""

from __future__ import annotations

from collections.abc import Iterator

import pytest

import kestrix
from kestrix.sim import Simulator

ACCOUNT = "DEMO001"


@pytest.fixture
def sim() -> Iterator[Simulator]:
    with Simulator() as simulator:
        yield simulator


@pytest.fixture
def control(sim: Simulator) -> Simulator:
    """The simulator, for tests that drive it through its control port."""
    if not sim.control_port:
        pytest.skip("this kestrix-sim has no control port")
    return sim


@pytest.fixture
def engine(sim: Simulator) -> Iterator[kestrix.Engine]:
    """An engine logged in as demo (account DEMO001)."""
    with kestrix.Engine() as engine:
        engine.login("demo", "demo", **sim.servers).check()
        yield engine


def limit_buy(price: kestrix.PriceLike = "4480.00", quantity: int = 1, contract: str = "FUTA") -> kestrix.AddOrder:
    return kestrix.AddOrder(contract=contract, side=kestrix.Side.BUY, quantity=quantity, price=price,
                            account=ACCOUNT, order_type=kestrix.OrderType.LIMIT)
