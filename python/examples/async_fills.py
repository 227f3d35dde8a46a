import asyncio
import kestrix
from kestrix.sim import Simulator

async def main() -> None:
    with Simulator() as sim:
        async with kestrix.Engine(events=True) as engine:  # events=True: queue events from the start
            (await engine.login_async("demo", "demo", **sim.servers)).check()
            orders = [kestrix.AddOrder(contract="FUTA", side=kestrix.Side.BUY, quantity=lots, price="4500.00",
                                       account="DEMO001", order_type=kestrix.OrderType.MARKET) for lots in (1, 2, 3)]
            waiting = {r.check().orders[0] for r in await asyncio.gather(*map(engine.call_async, orders))}  # at once
            async for _ in engine.events_async(timeout=10):  # on each event, print what filled since
                for order in engine.orders():
                    if order.order_no in waiting and order.status == kestrix.OrderStatus.FILLED:
                        print("fill:", order.order_no, order.filled_quantity, "@", order.price)
                        waiting.discard(order.order_no)
                if not waiting:
                    break

asyncio.run(main())
