// Dispatching received items: one pass over the item, one string per message
// handed to its parser, no rescans from the item's start.
#include <benchmark/benchmark.h>

#include "engine/ProtocolHandler.h"

namespace {

// Accepts everything, stores nothing.
class NullParser : public CReplyParser {
public:
    explicit NullParser(const char* name) : m_name(name) {}
    CString GetName() override { return m_name; }
    int Parse(const CString&) override { return 0; }
    int Apply(CDataStore&) override { return 0; }

private:
    CString m_name;
};

void BM_DispatchItem(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    CString item;
    for (int i = 0; i < messages; ++i)
        item += i % 2 == 0 ? "image|ORD_1|6|1001|0|HSI|11|0|4|1|3|20000|5|1|\r\n" : "other|0|x|\r\n";
    NullParser orders("image|ORD");
    CProtocolHandler handler;
    handler.m_registry.m_parsers.Add(&orders);
    CDataStore store;
    for (auto _ : state) handler.Dispatch(item, store, nullptr);
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(BM_DispatchItem)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);

}  // namespace
