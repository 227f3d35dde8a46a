// Composing the request lines on the host's thread: a plain add, a stop
// order with its condition, and a three-line OAO chain with a group identifier.
#include <benchmark/benchmark.h>

#include "engine/ProtocolHandler.h"

namespace {
template <class Order>
void FillOrder(Order& order) {
    order.m_tag0 = "IF2406";
    order.m_tag3 = "3500.2";
    order.m_tag4 = "2";
    order.m_tag11 = "0";
}

template <class Action>
void Compose(benchmark::State& state, Action& action) {
    CDataStore store;
    CProtocolHandler handler;
    for (auto _ : state) benchmark::DoNotOptimize(handler.ComposeRequest(action, store));
}

void ComposePlainAdd(benchmark::State& state) {
    CAction_AddOrder order;
    FillOrder(order);
    order.m_account = "88001234";
    order.m_tag510 = "secret";
    order.m_tag191 = "1";
    Compose(state, order);
}
BENCHMARK(ComposePlainAdd);

void ComposeStopOrder(benchmark::State& state) {
    CAction_AddStopOrder order;
    FillOrder(order);
    order.m_account = "88001234";
    order.m_tag510 = "secret";
    order.m_stopDir = "1";
    order.m_actPrice = "3490";
    order.m_toler = "2";
    order.m_step = "0.2";
    Compose(state, order);
}
BENCHMARK(ComposeStopOrder);

void ComposeOaoChain(benchmark::State& state) {
    CAction_AddOAOOrder chain;
    for (CAction_OAOLeg* leg : {&chain.m_leg1, &chain.m_leg2, &chain.m_leg3}) FillOrder(*leg);
    chain.m_account = "88001234";
    chain.m_tag510 = "secret";
    Compose(state, chain);
}
BENCHMARK(ComposeOaoChain);
}  // namespace
