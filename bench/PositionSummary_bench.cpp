#include <benchmark/benchmark.h>

#include <string>

#include "store/PositionSummary.h"

namespace {

CString Text(long long value) { return CString(std::to_string(value)); }

CString Contract(int i) {
    CString text;
    text.Format("C%d", i);
    return text;
}

// 1,000 positions and 100,000 orders spread over their contracts.
void BM_WorkingOrderSummary(benchmark::State& state) {
    KxPositionRows positions;
    KxBodRows bod;
    for (int i = 0; i < 1000; ++i) {
        USER_QX_DATA::positionItem position{Contract(i), Text(i % 50), "0"};
        positions.Add(position);
        USER_QX_DATA::bodPositionItem start{Contract(i), Text(i % 7), "12.5"};
        bod.Add(start);
    }
    KxOrderRows orders;
    for (int i = 0; i < 100000; ++i) {
        USER_QX_DATA::orderItem order;
        order.contract = Contract(i % 1200);
        order.side = i % 2 == 0 ? "0" : "1";
        order.status = Text(1 + i % 4);
        order.quantity = Text(1 + i % 9);
        order.filledQuantity = Text(i % 3);
        orders.Add(order);
    }
    for (auto _ : state) {
        KxSummaryRows out;
        KxSummariseWorkingOrders(positions, orders, bod, out);
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_WorkingOrderSummary)->Unit(benchmark::kMillisecond);

// 100,000 fills over 2,000 contracts, 1,000 positions and 1,000 beginning-of-day items.
void BM_FillSummary(benchmark::State& state) {
    KxTradeRows fills;
    for (int i = 0; i < 100000; ++i) {
        USER_QX_DATA::tradeItem fill;
        fill.contract = Contract(i % 2000);
        fill.side = i % 3 == 0 ? "1" : "0";
        fill.quantity = Text(1 + i % 5);
        fill.price = "4125.25";
        fills.Add(fill);
    }
    KxPositionRows positions;
    KxBodRows bod;
    for (int i = 0; i < 1000; ++i) {
        USER_QX_DATA::positionItem position{Contract(i * 3), Text(i % 50), "0"};
        positions.Add(position);
        USER_QX_DATA::bodPositionItem start{Contract(i * 2), Text(i % 7), "12.5"};
        bod.Add(start);
    }
    for (auto _ : state) {
        KxSummaryRows out;
        KxSummariseFills(fills, bod, positions, 0, out);
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_FillSummary)->Unit(benchmark::kMillisecond);

}  // namespace
