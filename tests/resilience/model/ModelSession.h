// One session of the model: a simulator and an engine with a reconnect policy, driven one step
// at a time. A step runs to its quiet point (its answer, or RECONCILED after a fault); Check then
// refreshes positions, fills and money as a host would, reads both pictures and compares them,
// and checks that each order request the model made reached the simulator once and that each
// fault cost one login and one RECONCILED.
#pragma once

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "kestrix/Kestrix.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/resilience/model/ModelCompare.h"
#include "tests/resilience/model/ModelEngineView.h"
#include "tests/resilience/model/ModelSteps.h"
#include "tests/resilience/model/ModelTruth.h"
#include "tests/support/QuickReconnect.h"
#include "tests/support/SimBooks.h"

namespace kxmodel {

inline constexpr const char* kAccount = "DEMO001";
inline constexpr int kTick = 25;  // FUTA's tick, in hundredths
inline constexpr int kQuietMs = 20000;

class ModelSession {
public:
    ModelSession(bool cipher, uint64_t seed) : cipher_(cipher), draw_(seed) {}
    ~ModelSession() {
        engine_.reset();  // before the simulator, whose sockets it holds
        if (sim_) sim_->Stop();
    }

    // Starts both and logs in; "" or what failed.
    std::string Open() {
        sim_ = std::make_unique<kxsim::Simulator>(kxtest::SimOptionsFor(cipher_));
        std::string error;
        if (!sim_->Start(&error)) return "simulator: " + error;
        engine_ = std::make_unique<CKestrix>();
        if (engine_->Start(cipher_ ? 1 : 0) != 1) return "engine did not start";
        engine_->SetEventHook(&ModelSession::Hook, this);
        if (engine_->SetReconnectPolicy(Policy()) != 1) return "policy refused";
        expectedLogins_ = 1;
        return LogIn();
    }

    // Carries out one step to its quiet point; "" or why no quiet point came.
    std::string Run(StepKind kind) {
        switch (kind) {
            case StepKind::kLimit: return Limit();
            case StepKind::kMarket: return MarketOrder();
            case StepKind::kStop:
            case StepKind::kStopWithExecution: return Stop(kind);
            case StepKind::kTimed: return Timed();
            case StepKind::kOco: return Oco();
            case StepKind::kOao: return Oao();
            case StepKind::kOaoStop: return OaoStop();
            case StepKind::kChange: return Change();
            case StepKind::kCancel: return Cancel();
            case StepKind::kBrokerFill:
            case StepKind::kBrokerPartFill:
            case StepKind::kBrokerCancel: BrokerActs(kind); return "";  // its pushes: Check's queries follow them
            case StepKind::kPriceMove: MovePrice(); return "";
            case StepKind::kClockAdvance: sim_->AdvanceClock(draw_.Between(10, 120)); return "";
            case StepKind::kDropSsm:
            case StepKind::kDropIts: return Drop(kind == StepKind::kDropSsm ? kxsim::kSsm : kxsim::kIts);
            case StepKind::kDropCurr: return DropCurr();
            case StepKind::kRestart:
            case StepKind::kRestartActingWhileAway: return Restart(kind == StepKind::kRestartActingWhileAway);
            case StepKind::kRestartForgetful: return RestartForgetful();
            case StepKind::kKick: return Kick();
        }
        return "unknown step";
    }

    // The comparison at a quiet point: every broken rule, one line each.
    std::vector<std::string> Check() {
        std::vector<std::string> faults;
        // The account first: its currency images follow its answer, and the answers after
        // them on the same connection (positions, then fills) show they are applied.
        for (const char* refresh : {"account", "positions", "fills"}) {
            const std::string why = Refresh(refresh);
            if (!why.empty()) faults.push_back(why);
        }
        const AccountPicture truth = ReadTruth(*sim_, kAccount);
        for (std::string& fault : Compare(ReadEngine(*engine_), truth, forgotten_, endedAway_)) faults.push_back(std::move(fault));
        if (const size_t logins = forgottenLogins_ + Logins(); logins != expectedLogins_)
            faults.push_back("logins: " + std::to_string(logins) + ", expected " + std::to_string(expectedLogins_) +
                             " (one at the start, one per fault and kick-out)");
        if (reconciled_.load() != expectedReconciled_)
            faults.push_back("RECONCILED events: " + std::to_string(reconciled_.load()) + ", expected " +
                             std::to_string(expectedReconciled_) + " (one per fault)");
        for (const char* verb : kVerbs) {
            const size_t received = forgottenRequests_[verb] + Received(verb);
            if (received != requests_[verb])
                faults.push_back(std::string("ORD|") + verb + " requests: the model made " +
                                 std::to_string(requests_[verb]) + ", the broker received " + std::to_string(received));
        }
        return faults;
    }

    StepGenerator& Draw() { return draw_; }
    size_t Reconciliations() const { return reconciled_.load(); }

private:
    static void Hook(const KxEvent* event, void* context) {
        auto* self = static_cast<ModelSession*>(context);
        static const bool trace = std::getenv("KESTRIX_MODEL_TRACE") != nullptr;  // replays: every event
        if (trace && event->kind >= kKxEventConnection)
            std::fprintf(stderr, "  event %d conn %d state %d reason %d count %d attempt %d %s\n", event->kind,
                         event->connection, event->state, event->reason, event->count, event->attempt, event->text);
        if (event->kind == kKxEventReconciled) self->reconciled_.fetch_add(1);
        if (event->kind == kKxEventReconnectStopped) self->stopped_.fetch_add(1);
    }

    static KxReconnectPolicy Policy() {
        KxReconnectPolicy policy = kxtest::QuickPolicy(kAccount);
        policy.initialBackoffMs = 10;
        policy.maxBackoffMs = 200;
        return policy;
    }

    std::string LogIn() {
        CAction_CreatSession login;
        login.m_userId = "demo";
        login.m_password = "demo";
        const int result = engine_->Login(login, "127.0.0.1", sim_->Port(kxsim::kSsm), "127.0.0.1",
                                          sim_->Port(kxsim::kIts), "127.0.0.1", sim_->Port(kxsim::kCurr));
        if (result != 1 || login.m_retSessionId.IsEmpty()) return "login failed: " + login.m_errorText.ToStdString();
        return "";
    }

    // --- prices, in hundredths, as FUTA's text shows them ---
    int MarketNow() { return Hundredths(sim_->Price("FUTA")); }
    static int Hundredths(const std::string& price) {
        return static_cast<int>(std::strtod(price.c_str(), nullptr) * 100.0 + 0.5);
    }
    static std::string PriceText(int hundredths) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
        return text;
    }
    std::string Near(int lowTicks, int highTicks) { return PriceText(MarketNow() + draw_.Between(lowTicks, highTicks) * kTick); }
    std::string Lots() { return std::to_string(draw_.Between(1, 3)); }

    // Sends an order request and waits for its answer; lines: the ORD lines it makes, by verb.
    std::string Send(CAction& action, const std::map<std::string, size_t>& lines) {
        KxOutcome outcome{};
        engine_->DoBlockActionOutcome(action, outcome);
        if (outcome.kind == KX_OUTCOME_REFUSED || outcome.kind == KX_OUTCOME_OFFLINE)
            return std::string("not sent: ") + KxOutcomeKindText(outcome.kind) + " " + outcome.text;
        for (const auto& [verb, count] : lines) requests_[verb] += count;
        if (outcome.kind == KX_OUTCOME_NO_ANSWER || outcome.kind == KX_OUTCOME_STOPPED)
            return std::string("no answer: ") + KxOutcomeKindText(outcome.kind);
        return "";
    }

    // --- the host's orders ---
    // A limit order, now and then in its form with tag 41 and tag 490.
    std::string Limit() {
        const bool buy = draw_.Coin();
        const std::string side = buy ? "0" : "1";
        const std::string lots = Lots();
        // mostly resting, now and then crossing the market
        const std::string price = buy ? Near(-8, 1) : Near(-1, 8);
        auto limit = [&](auto order) {
            order.m_tag0 = "FUTA";
            order.m_account = kAccount;
            order.m_tag11 = side.c_str();
            order.m_tag4 = lots.c_str();
            order.m_tag3 = price.c_str();
            order.m_tag40 = 2;
            if constexpr (std::is_same_v<decltype(order), CAction_AddOrder41>) order.m_tag41 = "1";
            order.m_with490 = draw_.Between(0, 1);
            return Send(order, {{"add", 1}});
        };
        return draw_.Between(0, 3) == 0 ? limit(CAction_AddOrder41{}) : limit(CAction_AddOrder{});
    }

    std::string MarketOrder() {
        CAction_AddOrder order;
        order.m_tag0 = "FUTA";
        order.m_account = kAccount;
        order.m_tag11 = draw_.Coin() ? "0" : "1";
        order.m_tag4 = Lots().c_str();
        order.m_tag3 = PriceText(MarketNow()).c_str();
        order.m_tag40 = 1;
        return Send(order, {{"add", 1}});
    }

    std::string Stop(StepKind kind) {
        const bool up = draw_.Coin();  // a buy stop above the market, or a sell stop below
        const std::string level = up ? Near(2, 10) : Near(-10, -2);
        // What both kinds of stop carry: the contract, side, lots and the level it triggers at.
        const auto fill = [&](auto& order) {
            order.m_tag0 = "FUTA";
            order.m_account = kAccount;
            order.m_tag11 = up ? "0" : "1";
            order.m_tag4 = Lots().c_str();
            order.m_tag3 = level.c_str();
            order.m_stopDir = up ? "0" : "1";
            order.m_actPrice = level.c_str();
        };
        if (kind == StepKind::kStop) {
            CAction_AddStopOrder order;
            fill(order);
            order.m_toler = draw_.Coin() ? "0.50" : "";
            order.m_trail = draw_.Between(0, 3) == 0 ? "1.00" : "";  // now and then a trailing stop
            return Send(order, {{"add", 1}});
        }
        CAction_AddStopOrder2 order;
        fill(order);
        order.m_exePrice = PriceText(Hundredths(level) + (up ? kTick : -kTick)).c_str();
        return Send(order, {{"add", 1}});
    }

    std::string Timed() {
        const int64_t now = sim_->Clock();
        const int64_t day = now / 1000000;
        int64_t seconds = (now / 10000 % 100) * 3600 + (now / 100 % 100) * 60 + now % 100;
        auto stamp = [](int64_t s) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                          static_cast<int>(s % 60));
            return std::string(text);
        };
        const int64_t start = seconds + draw_.Between(0, 1) * draw_.Between(30, 300);  // at once, or later
        const int64_t end = start + draw_.Between(60, 900);
        if (end >= 86400) return Limit();
        CAction_AddTTSOrder order;
        const bool buy = draw_.Coin();
        order.m_tag0 = "FUTA";
        order.m_account = kAccount;
        order.m_tag11 = buy ? "0" : "1";
        order.m_tag4 = Lots().c_str();
        order.m_tag3 = (buy ? Near(-6, 0) : Near(0, 6)).c_str();
        order.m_actDate = std::to_string(day).c_str();
        order.m_actTime = stamp(start).c_str();
        order.m_endDate = std::to_string(day).c_str();
        order.m_endTime = stamp(end).c_str();
        return Send(order, {{"add", 1}});
    }

    std::string Oco() {
        const bool buy = draw_.Coin();  // a limit on one side of the market, a stop on the other
        CAction_AddOCOOrder order;
        order.m_tag0 = "FUTA";
        order.m_account = kAccount;
        order.m_tag11 = buy ? "0" : "1";
        order.m_tag4 = Lots().c_str();
        order.m_tag3 = (buy ? Near(-8, -1) : Near(1, 8)).c_str();
        order.m_stopDir = buy ? "0" : "1";
        order.m_actPrice = (buy ? Near(2, 8) : Near(-8, -2)).c_str();
        return Send(order, {{"add", 2}});
    }

    std::string OaoStop() {
        CAction_AddOAOStopOrder order;
        order.m_tag0 = "FUTA";
        order.m_account = kAccount;
        order.m_tag11 = draw_.Coin() ? "0" : "1";
        order.m_tag4 = "1";
        order.m_tag3 = Near(-3, 3).c_str();
        order.m_toler1 = draw_.Coin() ? "0.50" : "";
        order.m_step = "0.25";
        order.m_toler3 = draw_.Coin() ? "0.50" : "";
        return Send(order, {{"add", 3}});
    }

    std::string Oao() {
        CAction_AddOAOOrder order;
        order.m_account = kAccount;
        const bool buy = draw_.Coin();
        auto leg = [&](CAction_OAOLeg& l, bool legBuy, const std::string& price) {
            l.m_tag0 = "FUTA";
            l.m_tag11 = legBuy ? "0" : "1";
            l.m_tag4 = "1";
            l.m_tag3 = price.c_str();
        };
        leg(order.m_leg1, buy, buy ? Near(-4, 1) : Near(-1, 4));
        leg(order.m_leg2, !buy, buy ? Near(4, 10) : Near(-10, -4));  // take the profit
        leg(order.m_leg3, !buy, buy ? Near(-10, -5) : Near(5, 10));  // or cut the loss
        return Send(order, {{"add", 3}});
    }

    // A random row of the engine's live view; false when there is none.
    bool LiveRow(USER_QX_DATA::orderItem& row) {
        USER_QX_DATA::order live;
        if (engine_->GetLiveOrder(live) != 1 || live.rows.GetSize() == 0) return false;
        row = live.rows[draw_.Between(0, live.rows.GetSize() - 1)];
        return true;
    }

    std::string Change() {
        USER_QX_DATA::orderItem row;
        if (!LiveRow(row)) return Limit();
        CAction_ChangeOrder change;
        change.m_orderId = row.orderNo;
        change.m_tag4 = static_cast<int>(kxmodel::Lots(row.filledQuantity)) + draw_.Between(1, 3);
        const int price = row.price.IsEmpty() ? MarketNow() : Hundredths(row.price.ToStdString());
        change.m_tag3 = PriceText(price + draw_.Between(-2, 2) * kTick).c_str();
        return Send(change, {{"change", 1}});
    }

    std::string Cancel() {
        USER_QX_DATA::orderItem row;
        if (!LiveRow(row)) return Limit();
        CAction_CancelOrder cancel;
        cancel.m_orderId = row.orderNo;
        return Send(cancel, {{"cancel", 1}});
    }

    // --- the broker ---
    void BrokerActs(StepKind kind) {
        const AccountPicture truth = ReadTruth(*sim_, kAccount);
        if (truth.live.empty()) {
            MovePrice();
            return;
        }
        auto it = truth.live.begin();
        std::advance(it, draw_.Between(0, static_cast<int>(truth.live.size()) - 1));
        const OrderPicture& order = truth.orders.at(*it);
        std::string why;  // a waiting order may refuse a fill: the step is then only a try
        if (kind == StepKind::kBrokerCancel) {
            sim_->CancelOrder(*it, &why);
        } else if (kind == StepKind::kBrokerFill) {
            sim_->FillOrder(*it, 0, "", &why);
        } else if (order.quantity - order.filled > 1) {
            sim_->FillOrder(*it, draw_.Between(1, static_cast<int>(order.quantity - order.filled - 1)), "", &why);
        }
    }

    void MovePrice() {
        int ticks = draw_.Between(1, 6);
        const int price = MarketNow();
        if (price > 452000 || (price >= 448000 && draw_.Coin())) ticks = -ticks;  // stays near 4500
        sim_->MovePrice("FUTA", ticks);
    }

    // --- faults ---
    // One cycle per fault: one login, one RECONCILED.
    std::string AwaitReconciled(size_t before) {
        ++expectedLogins_;
        ++expectedReconciled_;
        if (!kxtest::WaitUntil([&] { return reconciled_.load() > before; }, kQuietMs)) return "not reconciled";
        return "";
    }
    size_t Logins() const { return sim_->CountReceived(kxsim::kSsm, "login|"); }

    std::string Drop(int server) {
        const size_t before = reconciled_.load();
        draw_.Coin() ? sim_->CloseConnections(server) : sim_->ResetConnections(server);
        return AwaitReconciled(before);
    }

    std::string DropCurr() {
        draw_.Coin() ? sim_->CloseConnections(kxsim::kCurr) : sim_->ResetConnections(kxsim::kCurr);
        return "";  // the engine goes on without the curr server: SSM and ITS stay as they were
    }

    std::string Restart(bool brokerActs) {
        const size_t before = reconciled_.load();
        sim_->Restart(draw_.Between(20, 150));
        if (brokerActs) {
            const std::set<std::string> live = ReadTruth(*sim_, kAccount).live;
            for (int i = draw_.Between(1, 2); i > 0; --i) {
                static constexpr StepKind kActs[] = {StepKind::kBrokerFill, StepKind::kBrokerPartFill,
                                                     StepKind::kBrokerCancel};
                BrokerActs(kActs[draw_.Between(0, 2)]);
            }
            const std::set<std::string> after = ReadTruth(*sim_, kAccount).live;
            for (const std::string& orderNo : live) {
                if (!after.count(orderNo)) endedAway_.insert(orderNo);
            }
        }
        return AwaitReconciled(before);
    }

    std::string RestartForgetful() {
        const size_t before = reconciled_.load();
        for (const auto& [orderNo, order] : ReadEngine(*engine_).orders) forgotten_.insert(orderNo);
        for (const char* verb : kVerbs) forgottenRequests_[verb] += Received(verb);
        forgottenLogins_ += Logins();
        std::string error;
        if (!kxtest::RestartForgetful(sim_, kxtest::SimOptionsFor(cipher_), &error)) return "restart: " + error;
        return AwaitReconciled(before);
    }

    std::string Kick() {
        const size_t before = stopped_.load();
        if (!sim_->Kick("demo")) return "kick: no session";
        if (!kxtest::WaitUntil([&] { return stopped_.load() > before; }, kQuietMs)) return "reconnecting did not stop";
        // The host logs in again, as after any kick-out, and turns reconnecting on again.
        ++expectedLogins_;
        const std::string why = LogIn();
        if (!why.empty()) return why;
        if (engine_->SetReconnectPolicy(Policy()) != 1)
            return std::string("policy refused after a new login: ") + CKestrix::GetRefusalReason();
        return "";
    }

    // A host's query of positions, fills or the account, complete or "no data".
    std::string Refresh(const std::string& what) {
        KxOutcome outcome{};
        if (what == "positions") {
            CAction_QueryPosition query;
            query.m_account = kAccount;
            engine_->DoBlockActionOutcome(query, outcome);
        } else if (what == "fills") {
            CAction_QueryTrade query;
            query.m_account = kAccount;
            engine_->DoBlockActionOutcome(query, outcome);
        } else {
            CAction_QueryAccount query;
            query.m_account = kAccount;
            engine_->DoBlockActionOutcome(query, outcome);
        }
        if (outcome.kind == KX_OUTCOME_ANSWERED) return "";
        if (outcome.kind == KX_OUTCOME_SERVER_ERROR && std::string(outcome.code) == "130") return "";
        return "query of " + what + ": " + KxOutcomeKindText(outcome.kind) + " " + outcome.text;
    }

    static constexpr const char* kVerbs[] = {"add", "change", "cancel"};
    size_t Received(const std::string& verb) const {
        return sim_->CountReceived(kxsim::kIts, "ORD|" + verb + "|");
    }

    bool cipher_;
    StepGenerator draw_;
    std::unique_ptr<kxsim::Simulator> sim_;
    std::unique_ptr<CKestrix> engine_;
    std::atomic<size_t> reconciled_{0};
    std::atomic<size_t> stopped_{0};
    std::set<std::string> forgotten_;  // order numbers a restart without state lost
    std::set<std::string> endedAway_;  // orders the broker ended while the engine was away
    std::map<std::string, size_t> requests_;           // ORD lines the model's steps sent, by verb
    std::map<std::string, size_t> forgottenRequests_;  // ORD lines received by simulators since gone, by verb
    size_t expectedLogins_ = 0;
    size_t forgottenLogins_ = 0;  // logins received by simulators since gone
    size_t expectedReconciled_ = 0;
};

}  // namespace kxmodel
