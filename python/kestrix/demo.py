"""A whole trading session against the simulator: ``python3 -m kestrix.demo``.

Starts kestrix-sim on free ports, logs in, queries the account, places a
limit order, a stop order and an OCO pair, fills the buy, queries positions,
fills, history and beginning-of-day positions, prints the book, the positions
and both position summaries, changes and cancels an order and logs out. Each
step prints ``[ ok ]`` or ``[FAIL]`` with what came of it; the exit status is
0 when every step worked.
"""

from __future__ import annotations

import sys
import time
from collections.abc import Callable, Sequence
from typing import TextIO

from kestrix import (Action, AddOrder, BodData, CancelOrder, ChangeOrder, Engine, Family, OcoOrder, OrderType,
                     QueryAccount, Side,
                     QueryHistory, QueryPosition, QueryTrade, StopOrder)
from kestrix.outcome import CallResult, KestrixError
from kestrix.sim import Simulator

ACCOUNT = "DEMO001"
CONTRACT = "FUTA"


class Steps:
    """Runs and reports the demo's steps; the first failure ends the run."""

    def __init__(self, out: TextIO) -> None:
        self.out = out
        self.failed = False

    def run(self, title: str, step: Callable[[], str]) -> None:
        if self.failed:
            return
        started = time.monotonic()
        try:
            what, ok = step(), True
        except (KestrixError, AssertionError) as error:
            what, ok = str(error), False
        ms = int((time.monotonic() - started) * 1000)
        print(f"{'[ ok ]' if ok else '[FAIL]'} {ms:5d} ms  {title}: {what}", file=self.out)
        self.failed = not ok


def run(out: TextIO = sys.stdout) -> int:
    """The demo session; 0 when every step worked."""
    steps = Steps(out)
    with Simulator() as sim, Engine() as engine:
        placed: dict[str, str] = {}

        def order_step(name: str, result: CallResult) -> str:
            result.check()
            assert result.orders, "no order number came back"
            placed[name] = result.orders[0]
            return "order " + ", ".join(f"{o.order_no} status {o.status}" for o in engine.orders()
                                         if o.order_no in result.orders)

        def login() -> str:
            engine.login("demo", "demo", **sim.servers).check()
            return f"session {engine.session().session_id}"

        def account() -> str:
            engine.call(QueryAccount(account=ACCOUNT)).check()
            engine.wait_until(lambda: len(engine.currencies()) > 0, Family.ACCOUNT)
            return f"balance {engine.account().balance}, currencies " + \
                ", ".join(c.currency for c in engine.currencies())

        def fill_buy() -> str:
            order_no = placed["limit"]
            if sim.control_port:
                sim.set_price(CONTRACT, "4499.00")
            filled = engine.wait_until(lambda: getattr(engine.order(order_no), "status", "") == "3")
            assert filled, f"order {order_no} did not fill"
            return f"order {order_no} filled"

        def query(action: Action, rows: Callable[[], Sequence[object]], what: str) -> Callable[[], str]:
            def step() -> str:
                engine.call(action).check()
                return f"{len(rows())} {what}"
            return step

        def book() -> str:
            for o in engine.orders():
                print(f"  {o.order_no} {o.contract} {'buy' if o.side == '0' else 'sell'} {o.quantity} @ {o.price}"
                      f" status {o.status} {o.condition}", file=out)
            for p in engine.positions():
                print(f"  position {p.contract} {p.quantity} @ {p.price}", file=out)
            for s in engine.summary_working() + engine.summary_fills():
                print(f"  summary {s.contract} net {s.net_quantity} average {s.average_price:.2f}", file=out)
            orders, live = engine.orders(), engine.live_orders()
            return f"{len(orders)} orders ({len(live)} live, {len(orders) - len(live)} done)"

        def change() -> str:
            order_no = placed["stop"]
            engine.call(ChangeOrder(order_no=order_no, price="4480.00", quantity=2)).check()
            engine.wait_until(lambda: getattr(engine.order(order_no), "quantity", "") == "2")
            return f"order {order_no} quantity {getattr(engine.order(order_no), 'quantity', '')}"

        def cancel() -> str:
            order_no = placed["oco"]
            engine.call(CancelOrder(order_no=order_no)).check()
            engine.wait_until(lambda: getattr(engine.order(order_no), "status", "") == "4")
            return f"order {order_no} status {getattr(engine.order(order_no), 'status', '')}"

        def logout() -> str:
            engine.logout()
            return "sent"

        buy_price = "4499.00" if sim.control_port else "4500.00"  # at the last price it fills at once
        steps.run("log in", login)
        steps.run("query the account", account)
        steps.run(f"limit order: buy 2 {CONTRACT} @ {buy_price}", lambda: order_step("limit", engine.call(
            AddOrder(contract=CONTRACT, side=Side.BUY, quantity=2, price=buy_price, account=ACCOUNT,
                     order_type=OrderType.LIMIT))))
        steps.run(f"stop order: sell 1 {CONTRACT} below 4480.00", lambda: order_step("stop", engine.call(
            StopOrder(contract=CONTRACT, side=Side.SELL, quantity=1, price="4480.00", account=ACCOUNT, stop_dir="1",
                      act_price="4480.00"))))
        steps.run(f"OCO pair: sell 1 {CONTRACT} @ 4520.00, stop 4475.00", lambda: order_step("oco", engine.call(
            OcoOrder(contract=CONTRACT, side=Side.SELL, quantity=1, price="4520.00", account=ACCOUNT, stop_dir="1",
                     act_price="4475.00"))))
        steps.run("the buy fills", fill_buy)
        steps.run("query positions", query(QueryPosition(account=ACCOUNT), engine.positions, "contracts"))
        steps.run("query fills", query(QueryTrade(account=ACCOUNT), engine.fills, "fills"))
        steps.run("query order history", query(QueryHistory(account=ACCOUNT), engine.history, "finished orders"))
        steps.run("query beginning-of-day positions", query(BodData(), engine.bod_positions, "positions"))
        steps.run("print the order book, positions and position summaries", book)
        steps.run("change the stop order to 2", change)
        steps.run("cancel the OCO limit leg", cancel)
        steps.run("log out", logout)
    return 1 if steps.failed else 0


if __name__ == "__main__":
    sys.exit(run())
