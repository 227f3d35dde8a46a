// Both position summaries at scale: working orders against 1,000 positions
// and 10,000 orders, fills (100,000) against the same positions.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/BenchSupport.h"
#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "store/PositionSummary.h"
#include "store/StoreRows.h"

namespace {

struct Book {
    KxPositionRows positions;
    KxOrderRows orders;
    KxBodRows bod;
    KxTradeRows fills;
};

CString Contract(size_t i) {
    CString text;
    text.Format("C%zu", i);
    return text;
}

// contracts positions of 10; orders and fills spread over the contracts,
// alternating buy and sell; beginning-of-day items for every tenth contract.
Book MakeBook(size_t contracts, size_t orders, size_t fills) {
    Book book;
    for (size_t i = 0; i < contracts; ++i) {
        USER_QX_DATA::positionItem p;
        p.contract = Contract(i);
        p.quantity = "10";
        p.price = i % 2 ? "3800.5" : "0";
        book.positions.Add(p);
        if (i % 10 == 0) {
            USER_QX_DATA::bodPositionItem b;
            b.contract = p.contract;
            b.quantity = "2";
            b.price = "3790";
            book.bod.Add(b);
        }
    }
    for (size_t i = 0; i < orders; ++i) {
        USER_QX_DATA::orderItem o;
        o.orderNo = CString(std::to_string(i + 1));
        o.contract = Contract(i % contracts);
        o.side = i % 2 ? "1" : "0";
        o.quantity = "4";
        o.filledQuantity = "1";
        o.status = i % 3 ? "2" : "3";
        book.orders.Add(o);
    }
    for (size_t i = 0; i < fills; ++i) {
        USER_QX_DATA::tradeItem t;
        t.contract = Contract(i % contracts);
        t.side = i % 2 ? "1" : "0";
        t.quantity = "1";
        t.price = "3801.5";
        book.fills.Add(t);
    }
    return book;
}

void BM_GetUserPosition(benchmark::State& state) {
    const Book book = MakeBook(KxBenchScale(1000, 50), KxBenchScale(10000, 500), 0);
    for (auto _ : state) {
        KxSummaryRows out;
        KxSummariseWorkingOrders(book.positions, book.orders, book.bod, out);
        if (out.GetSize() != book.positions.GetSize()) {
            state.SkipWithError("check failed: a position has no summary row");
            break;
        }
    }
}
BENCHMARK(BM_GetUserPosition)->Unit(benchmark::kMicrosecond);

// The same book in an engine's store, summarised through the host's call:
// what a host waits for, the store's rows read through references taken
// under each family's lock (beside the figure above, what the call adds).
void BM_EngineGetUserPosition(benchmark::State& state) {
    const Book book = MakeBook(KxBenchScale(1000, 50), KxBenchScale(10000, 500), 0);
    CKestrix engine;
    CStoreRows& rows = CKestrixInternals::Rows(engine);
    for (const USER_QX_DATA::positionItem& row : book.positions) rows.positionRows.Add(row);
    for (const USER_QX_DATA::orderItem& row : book.orders) rows.orderRows.Add(row);
    for (const USER_QX_DATA::bodPositionItem& row : book.bod) rows.bodRows.Add(row);
    for (auto _ : state) {
        KxSummaryRows out;
        if (engine.GetUserPosition(out) != 1 || out.GetSize() != book.positions.GetSize()) {
            state.SkipWithError("check failed: a position has no summary row");
            break;
        }
    }
}
BENCHMARK(BM_EngineGetUserPosition)->Unit(benchmark::kMicrosecond);

void BM_GetUserPositionUsertrade(benchmark::State& state) {
    const Book book = MakeBook(KxBenchScale(1000, 50), 0, KxBenchScale(100000, 5000));
    for (auto _ : state) {
        KxSummaryRows out;
        KxSummariseFills(book.fills, book.bod, book.positions, 1, out);
        if (out.GetSize() != book.positions.GetSize()) {
            state.SkipWithError("check failed: a contract has no summary row");
            break;
        }
    }
}
BENCHMARK(BM_GetUserPositionUsertrade)->Unit(benchmark::kMicrosecond);

}  // namespace
