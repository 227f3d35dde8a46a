/*
 * Ties a broker, a traffic log and an event loop into one in-process simulator that other threads
 * can query and steer. The constructor wires the parts, Start loads what the options ask for and
 * launches the loop thread, and Stop joins it. No lock guards the broker here: Call and RunOnLoop
 * carry each query or change to the loop thread and wait for the result. Actions that may produce
 * client messages gather them in an Outbox and hand it to Deliver inside the same task. Waits for
 * traffic go straight to the log on the caller's thread.
 */
#include "sim/Simulator.h"

#include <exception>
#include <future>
#include <optional>
#include <type_traits>

#include "cipher/SessionCipher.h"
#include "sim/ControlCommands.h"
#include "sim/ReplyFormats.h"
#include "sim/SimText.h"
#include "sim/StateFile.h"

namespace kxsim {
namespace {

// The server identity of cipher mode, or null with the reason.
std::shared_ptr<const CServerIdentity> LoadIdentity(const SimOptions& options, std::string& reason) {
    try {
        // PEM text takes precedence: if either text is set, the file options are ignored, even
        // when both files are named. The files are used only when both names are given.
        if (!options.certificatePem.empty() || !options.keyPem.empty())
            return CipherServerIdentityFromPem(options.certificatePem, options.keyPem);
        if (!options.certificateFile.empty() && !options.keyFile.empty())
            return CipherServerIdentityFromFiles(options.certificateFile, options.keyFile);
        reason = "cipher mode needs a certificate and a private key";
    } catch (const CipherError& failure) {
        // The exception ends here and becomes a reason, so Start reports a bad certificate as an
        // ordinary false return.
        reason = std::string("cipher mode: ") + failure.what();
    }
    return nullptr;
}

}  // namespace

// options_ is declared before log_, so it already holds the moved options when log_ reads
// trafficLimit from it. The parameter itself is moved from and must not be read in the body.
Simulator::Simulator(SimOptions options) : options_(std::move(options)), log_(options_.trafficLimit) {
    broker_ = std::make_unique<Broker>(options_.accounts, options_.market, options_.seed);
    for (const auto& [account, bod] : options_.bod) broker_->Holdings().AddBod(account, bod);
    broker_->Limits() = options_.limits;
    // A start of 0 leaves the clock in its own mode instead of setting it by hand.
    if (options_.clockStart != 0) broker_->Clock().SetManual(options_.clockStart);
    broker_->NumberOrdersFrom(options_.firstOrderNo);
    LoopHooks hooks;
    // The hooks capture this and later run inside the loop, which is why the object can't be
    // copied and why the destructor stops the thread before any member goes away.
    hooks.received = [this](int server, const std::string& line) { log_.AddReceived(server, line); };
    hooks.sent = [this](int server, const std::string& bytes) { log_.AddSent(server, bytes); };
    hooks.trace = options_.trace;
    // Without a state file the save hook stays empty, so SaveState can rely on having a path.
    if (!options_.stateFile.empty()) hooks.save = [this] { SaveState(); };
    loop_ = std::make_unique<EventLoop>(*broker_, std::move(hooks), options_.tickMs);
}

Simulator::~Simulator() { Stop(); }

// Each condition in the chain performs one step of the start, and its empty body means that step
// failed and left its text in reason. The first failure skips all later steps and falls through to
// the error report. Files and the certificate come before the ports, so bad input is found before
// anything is bound, and the thread comes last, so the set-up needs no synchronization with it.
bool Simulator::Start(std::string* error) {
    std::string reason;
    std::shared_ptr<const CServerIdentity> identity;
    if (thread_.joinable()) {
        reason = "already started";
    } else if (!options_.stateFile.empty() && !LoadState(reason)) {
    } else if (!options_.replayFile.empty() && !LoadReplay(reason)) {
    } else if (options_.cipher && !(identity = LoadIdentity(options_, reason))) {
    } else if (!loop_->Listen({options_.ssmPort, options_.itsPort, options_.currPort}, reason)) {
    } else if (options_.controlPort >= 0 && !ListenControl(reason)) {
    } else {
        // identity is still null here when cipher mode is off, since LoadIdentity is then not
        // called.
        loop_->UseCipher(std::move(identity));
        thread_ = std::thread([this] { loop_->Run(); });
        return true;
    }
    if (error) *error = reason;
    return false;
}

bool Simulator::ListenControl(std::string& reason) {
    // Control commands call back into this object from the loop's thread, which is the case
    // RunOnLoop handles by running the task directly.
    control_ = std::make_unique<ControlServer>(
        [this](const std::string& line, bool& close) { return ControlCommands::Run(*this, line, close); },
        options_.trace);
    if (!control_->Listen(options_.controlPort, reason)) {
        // Dropping the server makes ControlPort report 0 after a failed listen.
        control_.reset();
        return false;
    }
    // The loop gets a plain pointer; control_ keeps the ownership.
    loop_->AttachControl(control_.get());
    return true;
}

bool Simulator::LoadState(std::string& reason) {
    bool found = false;
    if (!StateFile::Load(options_.stateFile, *broker_, reason, &found)) return false;
    // The comparison text is encoded afresh from the loaded broker, not taken from the file, so
    // SaveState compares two outputs of the same encoder. With no file found it stays empty, and
    // the first save writes.
    if (found) savedState_ = StateFile::Encode(*broker_);
    return true;
}

bool Simulator::LoadReplay(std::string& reason) {
    ReplayScript script;
    if (!script.ReadFile(options_.replayFile, reason)) return false;
    // A script that can be read but has no steps is refused, because the servers would have
    // nothing to play.
    if (script.Steps().empty()) {
        reason = options_.replayFile + ": no line sent or received to replay";
        return false;
    }
    replay_ = std::make_unique<ReplayPlayer>(std::move(script), options_.replaySpeed, options_.trace);
    // The three faces are listed in the same order as the ports in Start: SSM, ITS, curr. The loop
    // receives plain pointers into replay_, so the player must not be replaced while the loop uses
    // them.
    loop_->UseServices({&replay_->Face(kSsm), &replay_->Face(kIts), &replay_->Face(kCurr)}, replay_.get());
    return true;
}

void Simulator::SaveState() {
    std::string state = StateFile::Encode(*broker_);
    // An empty savedState_ means nothing was read or written yet, so that save is never skipped.
    if (!savedState_.empty() && state == savedState_) return;  // nothing it records changed
    std::string error;
    const bool saved = StateFile::Write(options_.stateFile, state, error);
    // After a failed write the old text stays, so the next save sees a difference and tries again.
    if (saved) savedState_ = std::move(state);
    // Each new problem once, and once when it has gone, not every save.
    if (error != saveError_ && options_.warn) options_.warn(saved ? "state file written again" : error);
    saveError_ = saved ? "" : error;
}

// A joinable thread is the sign of a running loop. After the join it is no longer joinable, so a
// second call, such as the destructor's, returns at once. It must not be called on the loop's
// thread, because a thread can't join itself.
void Simulator::Stop() {
    if (!thread_.joinable()) return;
    loop_->RequestStop();
    thread_.join();
}

void Simulator::RunOnLoop(const std::function<void()>& task) {
    // On the loop's own thread, posting and then waiting would deadlock, since the waiting thread
    // is the one that has to run the task. With no thread running there is nobody to post to, so
    // the caller runs it.
    if (loop_->OnLoopThread() || !thread_.joinable()) {
        loop_->MarkChanged();
        task();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The references to task and done stay valid because this function doesn't return until
    // finished.get() has seen the outcome.
    loop_->Post([this, &task, &done] {
        try {
            // The mark is set before the task, so a task that throws halfway still counts as a
            // change to be saved.
            loop_->MarkChanged();
            task();
            done.set_value();
        } catch (...) {
            // The exception is carried to the caller, where finished.get() throws it again, and so
            // doesn't escape into the loop.
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

template <typename T, typename F>
T Simulator::Call(F&& task) {
    if constexpr (std::is_void_v<T>) {
        RunOnLoop(task);
    } else {
        // The optional lets T do without a default constructor. It is filled whenever the
        // dereference is reached, because an exception from the task leaves through RunOnLoop
        // first.
        std::optional<T> result;
        RunOnLoop([&] { result.emplace(task()); });
        return std::move(*result);
    }
}

// A line shorter than the prefix doesn't match, and an empty prefix matches any line. The wait
// does not go through Call, so it leaves the loop thread free to record the awaited line.
bool Simulator::WaitForReceived(int server, const std::string& prefix, int timeoutMs, std::string* line) const {
    return log_.WaitReceived(
        server, [&](const std::string& text) { return text.compare(0, prefix.size(), prefix) == 0; },
        std::chrono::milliseconds(timeoutMs), line);
}

bool Simulator::WaitForSent(int server, const std::string& prefix, int timeoutMs, std::string* line) const {
    return log_.WaitSent(
        server, [&](const std::string& text) { return text.compare(0, prefix.size(), prefix) == 0; },
        std::chrono::milliseconds(timeoutMs), line);
}

size_t Simulator::Connections(int server) {
    return Call<size_t>([&] { return loop_->Connections(server); });
}

// Polls every 5 ms, each time with a separate task on the loop. The count is checked before the
// deadline, so a timeout of 0 still succeeds if enough clients are connected.
bool Simulator::WaitForConnections(int server, size_t count, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Connections(server) < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string Simulator::OrderStatus(const std::string& orderNo) {
    return Call<std::string>([&] {
        const SimOrder* order = broker_->Orders().Find(orderNo);
        return order ? std::string(1, order->status) : std::string();
    });
}

int64_t Simulator::NetPosition(const std::string& account, const std::string& contract) {
    // The explicit return type is needed because the two branches, a literal 0 and the quantity,
    // may differ in type.
    return Call<int64_t>([&]() -> int64_t {
        const auto& holdings = broker_->Holdings().Holdings(account);
        auto it = holdings.find(contract);
        return it == holdings.end() ? 0 : it->second.quantity;
    });
}

std::vector<std::string> Simulator::OrdersOf(const std::string& account) {
    return Call<std::vector<std::string>>([&] {
        std::vector<std::string> numbers;
        for (const SimOrder* order : broker_->Orders().OrdersOf(account)) numbers.push_back(order->orderNo);
        return numbers;
    });
}

bool Simulator::OrderDetails(const std::string& orderNo, OrderState& state) {
    return Call<bool>([&] {
        const SimOrder* order = broker_->Orders().Find(orderNo);
        if (order == nullptr) return false;
        const Contract* contract = broker_->Prices().Find(order->ticket.contract);
        // An order image needs the contract to format its price; if the contract isn't found, the
        // price text of the ticket is given instead. On an unknown order state is left untouched.
        state = OrderState{order->status, order->filled, order->quantity,
                           contract ? ReplyFormats::OrderPrice(*order, *contract) : order->ticket.price};
        return true;
    });
}

int64_t Simulator::NextOrderNo() {
    return Call<int64_t>([&] { return broker_->Orders().NextOrderNo(); });
}

std::vector<std::string> Simulator::FillsOf(const std::string& account) {
    return Call<std::vector<std::string>>([&] {
        std::vector<std::string> fills;
        for (const FillRecord& fill : broker_->Holdings().Fills(account)) {
            const Contract* contract = broker_->Prices().Find(fill.contract);
            // Prices are kept as integer units, so 449000 with 2 decimals reads 4490.00. If the
            // contract is not found, the bare unit count is written.
            const std::string price = contract ? SimText::FormatUnits(fill.price, contract->decimals)
                                               : std::to_string(fill.price);
            fills.push_back(std::to_string(fill.fillNo) + " " + fill.orderNo + " " + fill.side + " " +
                            std::to_string(fill.quantity) + " " + price);
        }
        return fills;
    });
}

bool Simulator::Money(const std::string& account, const std::string& currency, AccountFigures& figures) {
    return Call<bool>([&] {
        const SimAccount* known = broker_->Accounts().FindAccount(account);
        if (known == nullptr) return false;
        bool held = false;
        for (const std::string& own : known->currencies) held = held || own == currency;
        // The currency must be one the account lists, and figures is not written otherwise.
        if (!held) return false;
        figures = broker_->Holdings().Figures(account, currency, broker_->Prices());
        return true;
    });
}

bool Simulator::FillOrder(const std::string& orderNo, int64_t lots, const std::string& price, std::string* error) {
    return Call<bool>([&] {
        Outbox out;
        std::string reason;
        bool ok = broker_->FillOrder(orderNo, lots, price, out, reason);
        // The outbox is delivered on failure too, and before the call returns. The reason goes to
        // error only on failure, so a caller's string keeps its old content on success.
        loop_->Deliver(out);
        if (!ok && error) *error = reason;
        return ok;
    });
}

bool Simulator::CancelOrder(const std::string& orderNo, std::string* error) {
    return Call<bool>([&] {
        Outbox out;
        std::string reason;
        bool ok = broker_->CancelOrder(orderNo, out, reason);
        loop_->Deliver(out);
        if (!ok && error) *error = reason;
        return ok;
    });
}

bool Simulator::MovePrice(const std::string& contract, int64_t ticks) {
    return Call<bool>([&] {
        Outbox out;
        bool ok = broker_->MovePrice(contract, ticks, out);
        loop_->Deliver(out);
        return ok;
    });
}

bool Simulator::SetPrice(const std::string& contract, const std::string& price) {
    return Call<bool>([&] {
        Outbox out;
        bool ok = broker_->SetPrice(contract, price, out);
        loop_->Deliver(out);
        return ok;
    });
}

std::string Simulator::Price(const std::string& contract) {
    return Call<std::string>([&] {
        // An unknown contract gives an empty text, which can't be mistaken for a price.
        const Contract* info = broker_->Prices().Find(contract);
        return info ? SimText::FormatUnits(info->price, info->decimals) : std::string();
    });
}

void Simulator::SetLiquidity(const std::string& contract, int64_t lotsPerEvent) {
    Call<void>([&] { broker_->SetLiquidity(contract, lotsPerEvent); });
}

void Simulator::StepMarket(int steps) {
    Call<void>([&] {
        Outbox out;
        broker_->Step(steps, out);
        loop_->Deliver(out);
    });
}

bool Simulator::SetClock(int64_t stamp) {
    return Call<bool>([&] {
        Outbox out;
        bool ok = broker_->SetClock(stamp, out);
        loop_->Deliver(out);
        return ok;
    });
}

void Simulator::AdvanceClock(int64_t seconds) {
    Call<void>([&] {
        Outbox out;
        broker_->AdvanceClock(seconds, out);
        loop_->Deliver(out);
    });
}

int64_t Simulator::Clock() {
    return Call<int64_t>([&] { return broker_->Clock().Now(); });
}

bool Simulator::Kick(const std::string& user) {
    return Call<bool>([&] {
        Outbox out;
        bool found = broker_->Sessions().Kick(user, out);
        loop_->Deliver(out);
        return found;
    });
}

void Simulator::Restart(int downMs) {
    // Both steps run in one task, so no client request is handled between the restart and the loss
    // of the sessions.
    Call<void>([&] {
        loop_->Restart(downMs);
        broker_->Sessions().ForgetSessions();
    });
}

void Simulator::SetLimits(const BrokerLimits& limits) {
    Call<void>([&] { broker_->Limits() = limits; });
}

BrokerLimits Simulator::Limits() {
    return Call<BrokerLimits>([&] { return broker_->Limits(); });
}

void Simulator::SplitAt(int server, std::vector<uint64_t> positions, int gapMs) {
    Call<void>([&] { loop_->Faults(server).SplitAt(positions, gapMs); });
}

void Simulator::SplitEvery(int server, size_t pieceSize, int gapMs) {
    Call<void>([&] { loop_->Faults(server).SplitEvery(pieceSize, gapMs); });
}

void Simulator::DelayReplies(int server, int ms) {
    Call<void>([&] { loop_->Faults(server).Delay(ms); });
}

void Simulator::CloseConnections(int server) {
    // The flag tells a plain close (false) from a reset (true); the two calls that act after the
    // next reply use it the same way.
    Call<void>([&] { loop_->CloseAll(server, false); });
}

void Simulator::ResetConnections(int server) {
    Call<void>([&] { loop_->CloseAll(server, true); });
}

void Simulator::CloseAfterNextReply(int server) {
    Call<void>([&] { loop_->Faults(server).CloseAfterNextReply(false); });
}

void Simulator::ResetAfterNextReply(int server) {
    Call<void>([&] { loop_->Faults(server).CloseAfterNextReply(true); });
}

void Simulator::SendGarbage(int server, size_t bytes) {
    Call<void>([&] {
        std::string junk;
        // The bytes are drawn from the broker's own generator, so the call also advances the
        // sequence that later draws see.
        for (size_t i = 0; i < bytes; ++i) junk += static_cast<char>(broker_->Rng().Below(256));
        loop_->SendToAll(server, junk + "\r\n", true);
    });
}

void Simulator::SendOverlongLine(int server, size_t length) {
    const std::string head = "update|LONG|1|";
    const std::string tail = "|\r\n";
    // The head takes 14 bytes and the tail 3, so a length of 100 gets 83 filler letters. The
    // comparison prevents the unsigned subtraction from wrapping: a length of 17 or less gets no
    // filler and sends 17 bytes.
    size_t fill = length > head.size() + tail.size() ? length - head.size() - tail.size() : 0;
    SendMessage(server, head + std::string(fill, 'A') + tail);
}

void Simulator::SendUnknownMessage(int server) { SendMessage(server, "unknownmsg|1|x|\r\n"); }

void Simulator::SendMessage(int server, const std::string& messages) {
    Call<void>([&] { loop_->SendToAll(server, messages); });
}

void Simulator::SendRaw(int server, const std::string& bytes) {
    // The final true marks the bytes as raw, to go out as they are; SendMessage leaves it out so
    // that its text is treated like a reply.
    Call<void>([&] { loop_->SendToAll(server, bytes, true); });
}

void Simulator::FailNext(int server, int code, const std::string& text, const std::string& verb) {
    // The verb is lowered here, so callers may write it in either case.
    Call<void>([&] { loop_->Faults(server).FailNext(SimText::Lower(verb), code, text); });
}

void Simulator::SetMuted(int server, bool muted) {
    Call<void>([&] { loop_->Faults(server).Mute(muted); });
}

void Simulator::PauseReplies(int server, bool paused) {
    Call<void>([&] { loop_->Faults(server).Pause(paused); });
}

void Simulator::ClearFaults(int server) {
    Call<void>([&] { loop_->Faults(server).Clear(); });
}

}  // namespace kxsim
