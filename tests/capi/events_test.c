/* Events and reconnecting through the C interface, against the in-process
 * simulator: what the hook sees on a drop and after the engine logged in
 * again, a hook replaced or removed while events pour in, and the policies
 * that are refused.
 * Usage: kestrix_capi_event_tests [CASE...]; no argument runs every case. */
#include <kestrix/kestrix_c.h>

#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <string.h>

#include "CHost.h"

/* ---- a hook that records what it sees ---- */

enum { MAX_SEEN = 4096 };

struct recorder {
    pthread_mutex_t lock;
    kx_event seen[MAX_SEEN]; /* text not kept: it is valid only during the call */
    int count;
    int bad_size; /* events whose size or text was not as the header says */
};

static struct recorder g_recorder = {PTHREAD_MUTEX_INITIALIZER, {{0}}, 0, 0};

static void KX_CALL record_event(const kx_event* event, void* context) {
    struct recorder* recorder = (struct recorder*)context;
    pthread_mutex_lock(&recorder->lock);
    if (event->size != sizeof(kx_event) || event->text == NULL) ++recorder->bad_size;
    if (recorder->count < MAX_SEEN) recorder->seen[recorder->count++] = *event;
    pthread_mutex_unlock(&recorder->lock);
}

static void clear_recorder(void) {
    pthread_mutex_lock(&g_recorder.lock);
    g_recorder.count = 0;
    g_recorder.bad_size = 0;
    pthread_mutex_unlock(&g_recorder.lock);
}

/* What an awaited event must match; a field of -1 matches anything. */
struct wanted {
    int kind, connection, state, reason;
};

static int matches(const kx_event* event, struct wanted want) {
    return event->kind == want.kind && (want.connection < 0 || event->connection == want.connection) &&
           (want.state < 0 || event->state == want.state) && (want.reason < 0 || event->reason == want.reason);
}

/* The first recorded event that matches, copied into out; 0 when none came within timeout_ms. */
static int wait_for_event(struct wanted want, int timeout_ms, kx_event* out) {
    int waited, i;
    for (waited = 0; waited <= timeout_ms; waited += 5) {
        int found = 0;
        pthread_mutex_lock(&g_recorder.lock);
        for (i = 0; i < g_recorder.count && !found; ++i) {
            if (matches(&g_recorder.seen[i], want)) {
                if (out != NULL) *out = g_recorder.seen[i];
                found = 1;
            }
        }
        pthread_mutex_unlock(&g_recorder.lock);
        if (found) return 1;
        sleep_ms(5);
    }
    fprintf(stderr, "no event of kind %d (connection %d, state %d, reason %d) within %d ms\n", want.kind,
            want.connection, want.state, want.reason, timeout_ms);
    return 0;
}

static kx_reconnect_policy quick_policy(void) {
    kx_reconnect_policy policy;
    memset(&policy, 0, sizeof policy);
    policy.size = sizeof policy;
    policy.enabled = 1;
    policy.initial_backoff_ms = 100;
    policy.max_backoff_ms = 1000;
    policy.jitter_percent = 20;
    policy.account = "DEMO001";
    return policy;
}

static int place_working_order(void) {
    kx_call_info info = new_info();
    kx_action* order = limit_order("0", "1", "4480.00");
    int outcome = kx_engine_call(g_engine, order, &info);
    kx_action_free(order);
    CHECK(outcome == KX_ANSWERED);
    return outcome == KX_ANSWERED;
}

/* ---- cases ---- */

static void a_drop_and_the_reconnect_reach_the_hook(void) {
    const struct wanted its_online = {KX_EVENT_CONNECTION, KX_SERVER_ITS, KX_ONLINE, -1};
    const struct wanted its_dropped = {KX_EVENT_CONNECTION, KX_SERVER_ITS, KX_DISCONNECTED,
                                       KX_EVENT_REASON_CLOSED_BY_SERVER};
    const struct wanted reconnecting = {KX_EVENT_RECONNECTING, -1, -1, -1};
    const struct wanted reconciled = {KX_EVENT_RECONCILED, -1, -1, -1};
    kx_reconnect_policy policy = quick_policy();
    kx_call_info info = new_info();
    kx_event seen; /* read by the checks even when a wait failed */
    memset(&seen, 0, sizeof seen);
    if (!set_up(0)) return;
    clear_recorder();
    CHECK(kx_engine_set_event_hook(g_engine, record_event, &g_recorder) == KX_OK);
    CHECK(kx_engine_set_reconnect_policy(g_engine, &policy) == KX_OK);
    CHECK(log_in(g_engine, "demo", "demo", &info) == KX_ANSWERED);
    CHECK(wait_for_event(its_online, 5000, NULL));
    if (!place_working_order()) {
        tear_down();
        return;
    }
    CHECK(wait_for_event((struct wanted){KX_EVENT_ORDERS, -1, -1, -1}, 5000, NULL));

    sim_close_connections(SIM_ITS);
    CHECK(wait_for_event(its_dropped, 10000, NULL));
    CHECK(wait_for_event(reconnecting, 10000, &seen));
    CHECK(seen.attempt == 1 && seen.delay_ms > 0 && seen.delay_ms <= policy.initial_backoff_ms);
    CHECK(wait_for_event(reconciled, 20000, &seen));
    CHECK(seen.count == 1); /* the order placed before the drop is working again in the book */
    CHECK(kx_engine_server_status(g_engine, KX_SERVER_ITS) == KX_ONLINE);
    pthread_mutex_lock(&g_recorder.lock);
    CHECK(g_recorder.bad_size == 0);
    pthread_mutex_unlock(&g_recorder.lock);

    /* Turned off, the next drop stays a drop. */
    policy.enabled = 0;
    CHECK(kx_engine_set_reconnect_policy(g_engine, &policy) == KX_OK);
    tear_down();
}

static int family_rows(int family) {
    kx_snapshot* snapshot = kx_engine_snapshot(g_engine, family);
    const int rows = snapshot != NULL ? kx_snapshot_rows(snapshot) : -1;
    kx_snapshot_free(snapshot);
    return rows;
}

/* The live view against the legacy pair: a partly filled order is live and not done (the
 * legacy pair lists it under both); then a server that lost its state reports the live order
 * neither working nor finished: it is unconfirmed until an image of it arrives. */
static void live_view_and_unconfirmed_orders(void) {
    const struct wanted reconciled = {KX_EVENT_RECONCILED, -1, -1, -1};
    kx_reconnect_policy policy = quick_policy();
    kx_call_info info = new_info();
    kx_event seen;
    kx_snapshot* unconfirmed;
    memset(&seen, 0, sizeof seen);
    if (!set_up(0)) return;
    clear_recorder();
    CHECK(kx_engine_set_event_hook(g_engine, record_event, &g_recorder) == KX_OK);
    CHECK(kx_engine_set_reconnect_policy(g_engine, &policy) == KX_OK);
    CHECK(log_in(g_engine, "demo", "demo", &info) == KX_ANSWERED);
    if (!place_working_order() || !place_working_order()) {
        tear_down();
        return;
    }
    CHECK(wait_for_status("100001", "1") && wait_for_status("100002", "1"));
    CHECK(sim_cancel("100002"));
    CHECK(wait_for_status("100002", "4"));
    {
        kx_action* two = limit_order("0", "2", "4480.00");
        CHECK(kx_engine_call(g_engine, two, &info) == KX_ANSWERED);
        kx_action_free(two);
    }
    CHECK(wait_for_status("100003", "1"));
    CHECK(sim_fill("100003", 1));
    CHECK(wait_for_status("100003", "2"));
    CHECK(family_rows(KX_LIVE_ORDERS) == 2);     /* 100001 working, 100003 partly filled */
    CHECK(family_rows(KX_DONE_ORDERS) == 1);     /* 100002 cancelled */
    CHECK(family_rows(KX_WORKING_ORDERS) == 2);  /* the legacy pair: 100003 in both */
    CHECK(family_rows(KX_FINISHED_ORDERS) == 2);
    CHECK(family_rows(KX_UNCONFIRMED_ORDERS) == 0);

    CHECK(sim_restart_fresh());
    CHECK(wait_for_event(reconciled, 20000, &seen));
    CHECK(seen.count == 2);
    unconfirmed = kx_engine_snapshot(g_engine, KX_UNCONFIRMED_ORDERS);
    CHECK(unconfirmed != NULL && kx_snapshot_rows(unconfirmed) == 2);
    if (unconfirmed != NULL && kx_snapshot_rows(unconfirmed) == 2) {
        CHECK_STR(kx_snapshot_field(unconfirmed, 0, "order_no"), "100001");
        CHECK_STR(kx_snapshot_field(unconfirmed, 1, "status"), "2"); /* the record as it was */
    }
    kx_snapshot_free(unconfirmed);
    sim_send(SIM_ITS, "image|ORD_1|6|100001|0|FUTA|11|0|4|1|3|4480.00|5|4|34|0|39|0|\r\n");
    CHECK(wait_for_status("100001", "4"));
    CHECK(family_rows(KX_UNCONFIRMED_ORDERS) == 1); /* 100003 still */
    tear_down();
}

/* ---- a hook replaced and removed while events pour in ---- */

struct counting_hook {
    pthread_mutex_t lock;
    int entered;
    int left;
};

static struct counting_hook g_first = {PTHREAD_MUTEX_INITIALIZER, 0, 0};
static struct counting_hook g_second = {PTHREAD_MUTEX_INITIALIZER, 0, 0};

static void KX_CALL slow_hook(const kx_event* event, void* context) {
    struct counting_hook* hook = (struct counting_hook*)context;
    (void)event;
    pthread_mutex_lock(&hook->lock);
    ++hook->entered;
    pthread_mutex_unlock(&hook->lock);
    sleep_ms(1); /* widens the window in which a removal could overtake a call */
    pthread_mutex_lock(&hook->lock);
    ++hook->left;
    pthread_mutex_unlock(&hook->lock);
}

static void read_hook(struct counting_hook* hook, int* entered, int* left) {
    pthread_mutex_lock(&hook->lock);
    *entered = hook->entered;
    *left = hook->left;
    pthread_mutex_unlock(&hook->lock);
}

static atomic_int g_pouring;

static void* pour_orders(void* unused) {
    (void)unused;
    while (g_pouring) {
        kx_action* order = limit_order("0", "1", "4470.00");
        kx_engine_send(g_engine, order);
        kx_action_free(order);
        sleep_ms(1);
    }
    return NULL;
}

static int wait_for_calls(struct counting_hook* hook, int calls) {
    int waited, entered, left;
    for (waited = 0; waited < 10000; waited += 5) {
        read_hook(hook, &entered, &left);
        if (left >= calls) return 1;
        sleep_ms(5);
    }
    return 0;
}

static void a_replaced_or_removed_hook_is_never_called_again(void) {
    pthread_t pourer;
    int entered, left, later_entered, later_left;
    if (!set_up(1)) return;
    CHECK(kx_engine_set_event_hook(g_engine, slow_hook, &g_first) == KX_OK);
    g_pouring = 1;
    if (pthread_create(&pourer, NULL, pour_orders, NULL) != 0) {
        ++g_failures;
        tear_down();
        return;
    }
    CHECK(wait_for_calls(&g_first, 20));

    /* Replaced: the first hook's call under way ended before the swap returned. */
    CHECK(kx_engine_set_event_hook(g_engine, slow_hook, &g_second) == KX_OK);
    read_hook(&g_first, &entered, &left);
    CHECK(entered == left);
    CHECK(wait_for_calls(&g_second, 20));
    read_hook(&g_first, &later_entered, &later_left);
    CHECK(later_entered == entered);

    /* Removed: no call under way, none after. */
    CHECK(kx_engine_set_event_hook(g_engine, NULL, NULL) == KX_OK);
    read_hook(&g_second, &entered, &left);
    CHECK(entered == left);
    sleep_ms(200); /* orders keep pouring in */
    read_hook(&g_second, &later_entered, &later_left);
    CHECK(later_entered == entered);
    CHECK(kx_engine_counter(g_engine, KX_ORDERS) > 0);

    g_pouring = 0;
    pthread_join(pourer, NULL);
    tear_down();
}

/* ---- from inside the hook ---- */

struct inside_hook {
    pthread_mutex_t lock;
    int done;
    int call_outcome;
    int call_refusal;
    int stop_result;
    int snapshot_rows;
};

static struct inside_hook g_inside = {PTHREAD_MUTEX_INITIALIZER, 0, -1, -1, 0, -1};

static void KX_CALL call_from_inside(const kx_event* event, void* context) {
    struct inside_hook* inside = (struct inside_hook*)context;
    kx_call_info info = new_info();
    kx_action* query;
    kx_snapshot* book;
    if (event->kind != KX_EVENT_ORDERS) return;
    pthread_mutex_lock(&inside->lock);
    if (inside->done) {
        pthread_mutex_unlock(&inside->lock);
        return;
    }
    pthread_mutex_unlock(&inside->lock);
    query = kx_action_create(KX_ACTION_QUERY_POSITION);
    kx_action_set(query, "account", "DEMO001");
    book = kx_engine_snapshot(g_engine, KX_ORDERS);
    pthread_mutex_lock(&inside->lock);
    inside->call_outcome = kx_engine_call(g_engine, query, &info);
    inside->call_refusal = info.refusal;
    inside->stop_result = kx_engine_stop(g_engine);
    inside->snapshot_rows = kx_snapshot_rows(book);
    inside->done = 1;
    pthread_mutex_unlock(&inside->lock);
    kx_snapshot_free(book);
    kx_action_free(query);
}

static void blocking_calls_from_inside_the_hook_are_refused_and_snapshots_work(void) {
    int waited, done = 0;
    if (!set_up(1)) return;
    CHECK(kx_engine_set_event_hook(g_engine, call_from_inside, &g_inside) == KX_OK);
    if (!place_working_order()) {
        tear_down();
        return;
    }
    for (waited = 0; waited < 5000 && !done; waited += 5) {
        pthread_mutex_lock(&g_inside.lock);
        done = g_inside.done;
        pthread_mutex_unlock(&g_inside.lock);
        if (!done) sleep_ms(5);
    }
    CHECK(done);
    CHECK(g_inside.call_outcome == KX_REFUSED && g_inside.call_refusal == KX_REASON_BUSY);
    CHECK(g_inside.stop_result == KX_E_FAILED);
    CHECK(g_inside.snapshot_rows >= 1);
    /* The refused stop left the engine running. */
    CHECK(kx_engine_server_status(g_engine, KX_SERVER_ITS) == KX_ONLINE);
    CHECK(place_working_order());
    tear_down();
}

/* ---- destroyed from inside the hook ---- */

struct destroyer {
    kx_engine* engine;
    atomic_int destroyed;
    atomic_int calls_after; /* hook calls once the engine was destroyed */
    int caller_outcome;
};

static struct destroyer g_destroyer;

static void KX_CALL destroy_inside(const kx_event* event, void* context) {
    struct destroyer* destroyer = (struct destroyer*)context;
    if (atomic_load(&destroyer->destroyed)) {
        atomic_fetch_add(&destroyer->calls_after, 1);
        return;
    }
    if (event->kind != KX_EVENT_CONNECTION) return;
    kx_engine_destroy(destroyer->engine);
    atomic_store(&destroyer->destroyed, 1);
}

static void* wait_for_an_answer(void* unused) {
    kx_action* query = kx_action_create(KX_ACTION_QUERY_ACCOUNT);
    kx_call_info info = new_info();
    (void)unused;
    kx_action_set(query, "account", "DEMO001");
    g_destroyer.caller_outcome = kx_engine_call(g_destroyer.engine, query, &info);
    kx_action_free(query);
    return NULL;
}

/* The hook destroys its own engine while a host thread waits for an answer:
 * the call ends as stopped, the worker leaves the freed engine alone (run
 * under ASan) and the hook is never called again. */
static void destroy_from_inside_the_hook_is_safe(void) {
    pthread_t caller;
    int waited;
    if (!set_up(1)) return;
    g_destroyer.engine = g_engine;
    atomic_init(&g_destroyer.destroyed, 0);
    atomic_init(&g_destroyer.calls_after, 0);
    g_destroyer.caller_outcome = -1;
    CHECK(kx_engine_set_time_limit(g_engine, 30000) == KX_OK);
    sim_mute(SIM_ITS, 1);
    CHECK(pthread_create(&caller, NULL, wait_for_an_answer, NULL) == 0);
    CHECK(sim_wait_received(SIM_ITS, "ITS|queryaccount|", 5000));
    CHECK(kx_engine_set_event_hook(g_engine, destroy_inside, &g_destroyer) == KX_OK);
    g_engine = NULL; /* the hook frees it */
    sim_close_connections(SIM_SSM); /* a connection event for the hook */
    for (waited = 0; waited < 10000 && !atomic_load(&g_destroyer.destroyed); waited += 5) sleep_ms(5);
    CHECK(atomic_load(&g_destroyer.destroyed));
    pthread_join(caller, NULL);
    CHECK(g_destroyer.caller_outcome == KX_STOPPED);
    sim_close_connections(SIM_ITS);
    sleep_ms(200);
    CHECK(atomic_load(&g_destroyer.calls_after) == 0);
    tear_down();
}

/* ---- policies ---- */

static void bad_policies_are_refused_with_a_reason(void) {
    struct bad_case {
        const char* what;
        kx_reconnect_policy policy;
        int result;
    };
    struct bad_case cases[10];
    kx_reconnect_policy off;
    size_t i, n = 0;
    kx_engine* engine = kx_engine_create();
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        cases[i].policy = quick_policy();
        cases[i].result = KX_E_BAD_VALUE;
    }
    cases[n].what = "no first wait", cases[n++].policy.initial_backoff_ms = 0;
    cases[n].what = "longest wait below the first", cases[n++].policy.max_backoff_ms = 50;
    cases[n].what = "longest wait above ten minutes", cases[n++].policy.max_backoff_ms = 600001;
    cases[n].what = "negative jitter", cases[n++].policy.jitter_percent = -1;
    cases[n].what = "jitter above 100", cases[n++].policy.jitter_percent = 101;
    cases[n].what = "negative attempts", cases[n++].policy.max_attempts = -1;
    cases[n].what = "no account", cases[n++].policy.account = NULL;
    cases[n].what = "an account with a bar", cases[n++].policy.account = "DEMO|001";
    cases[n].what = "an older size", cases[n].result = KX_E_ARGUMENT;
    cases[n++].policy.size = (uint32_t)offsetof(kx_reconnect_policy, account);

    CHECK(kx_engine_start(engine, KX_MODE_PLAIN) == KX_OK);
    for (i = 0; i < n; ++i) {
        const int result = kx_engine_set_reconnect_policy(engine, &cases[i].policy);
        if (result != cases[i].result || kx_last_error()[0] == '\0') {
            ++g_failures;
            fprintf(stderr, "%s: result %d, expected %d (%s)\n", cases[i].what, result, cases[i].result,
                    kx_last_error());
        }
    }
    CHECK(kx_engine_set_reconnect_policy(engine, NULL) == KX_E_ARGUMENT);
    CHECK(kx_engine_set_reconnect_policy(NULL, &cases[0].policy) == KX_E_ARGUMENT);
    CHECK(kx_engine_set_event_hook(NULL, record_event, NULL) == KX_E_ARGUMENT);

    /* Turned off, the other values are not read. */
    off = cases[0].policy;
    off.enabled = 0;
    CHECK(kx_engine_set_reconnect_policy(engine, &off) == KX_OK);
    off = quick_policy();
    CHECK(kx_engine_set_reconnect_policy(engine, &off) == KX_OK);
    kx_engine_destroy(engine);
}

/* kx_reconnect_policy as a later header might lay it out: this one's fields, then more. */
struct later_policy {
    kx_reconnect_policy policy;
    int added_ms;
    const char* added_text;
};

/* The policy grows at its end: the first layout's size and a later, longer
 * one are taken (the bytes past this library's layout are not read), and the
 * values read are checked as always. */
static void a_policy_of_any_size_from_the_first_layout_up_is_taken(void) {
    static const struct {
        const char* what;
        uint32_t size;
        int jitter_percent;
        int result;
    } cases[] = {
        {"the first layout", (uint32_t)(offsetof(kx_reconnect_policy, account) + sizeof(const char*)), 20, KX_OK},
        {"a later, longer layout", (uint32_t)sizeof(struct later_policy), 20, KX_OK},
        {"a later size that is no field's end", (uint32_t)sizeof(kx_reconnect_policy) + 1, 20, KX_OK},
        {"a later layout, a value out of range", (uint32_t)sizeof(struct later_policy), 101, KX_E_BAD_VALUE},
        {"cut inside the account", (uint32_t)(offsetof(kx_reconnect_policy, account) + 1), 20, KX_E_ARGUMENT},
    };
    size_t i;
    kx_engine* engine = kx_engine_create();
    CHECK(kx_engine_start(engine, KX_MODE_PLAIN) == KX_OK);
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        struct later_policy later;
        int result;
        memset(&later, 0x5a, sizeof later); /* what a longer layout holds past this one: never read */
        later.policy = quick_policy();
        later.policy.size = cases[i].size;
        later.policy.jitter_percent = cases[i].jitter_percent;
        result = kx_engine_set_reconnect_policy(engine, &later.policy);
        if (result != cases[i].result) {
            ++g_failures;
            fprintf(stderr, "policy of size %u (%s): result %d, expected %d (%s)\n", (unsigned)cases[i].size,
                    cases[i].what, result, cases[i].result, kx_last_error());
        }
    }
    kx_engine_destroy(engine);
}

/* With live refresh on, a fill brings the positions and fills snapshots up
 * to date with no query by the host, and the hook hears both; before it was
 * turned on a fill sent no query. */
static void live_refresh_brings_positions_and_fills_after_a_fill(void) {
    kx_call_info info = new_info();
    kx_action* order;
    kx_snapshot* positions;
    kx_snapshot* fills;
    int waited, rows = 0, fill_rows = 0;
    const struct wanted positions_event = {KX_EVENT_POSITIONS, -1, -1, -1};
    const struct wanted fills_event = {KX_EVENT_FILLS, -1, -1, -1};
    if (!set_up(1)) return;
    clear_recorder();
    CHECK(kx_engine_set_event_hook(g_engine, record_event, &g_recorder) == KX_OK);
    CHECK(kx_engine_set_live_refresh(NULL, 1) == KX_E_ARGUMENT);

    /* Off (the default): a fill sends nothing. */
    order = limit_order("0", "1", "4480.00");
    CHECK(kx_engine_call(g_engine, order, &info) == KX_ANSWERED && info.order_count == 1);
    CHECK(sim_fill(info.orders[0], 0) && wait_for_status(info.orders[0], "3"));
    kx_action_free(order);
    CHECK(sim_received(SIM_ITS, "ITS|position|") == 0 && sim_received(SIM_ITS, "ITS|querytrade|") == 0);

    CHECK(kx_engine_set_live_refresh(g_engine, 1) == KX_OK);
    info = new_info();
    order = limit_order("0", "2", "4480.00");
    CHECK(kx_engine_call(g_engine, order, &info) == KX_ANSWERED && info.order_count == 1);
    CHECK(sim_fill(info.orders[0], 0) && wait_for_status(info.orders[0], "3"));
    kx_action_free(order);
    CHECK(wait_for_event(positions_event, 5000, NULL));
    CHECK(wait_for_event(fills_event, 5000, NULL));
    for (waited = 0; waited <= 5000 && (rows == 0 || fill_rows < 2); waited += 5) {
        positions = kx_engine_snapshot(g_engine, KX_POSITIONS);
        fills = kx_engine_snapshot(g_engine, KX_FILLS);
        rows = kx_snapshot_rows(positions);
        fill_rows = kx_snapshot_rows(fills);
        kx_snapshot_free(positions);
        kx_snapshot_free(fills);
        if (rows == 0 || fill_rows < 2) sleep_ms(5);
    }
    CHECK(rows >= 1);
    CHECK(fill_rows >= 2); /* both fills of this session, the one before live refresh included */
    CHECK(sim_received(SIM_ITS, "ITS|position|") >= 1 && sim_received(SIM_ITS, "ITS|querytrade|") >= 1);
    CHECK(kx_engine_set_live_refresh(g_engine, 0) == KX_OK);
    tear_down();
}

static const struct test_case kCases[] = {
    {"drop_reconnect", a_drop_and_the_reconnect_reach_the_hook},
    {"live_unconfirmed", live_view_and_unconfirmed_orders},
    {"hook_removed", a_replaced_or_removed_hook_is_never_called_again},
    {"inside_hook", blocking_calls_from_inside_the_hook_are_refused_and_snapshots_work},
    {"bad_policies", bad_policies_are_refused_with_a_reason},
    {"policy_sizes", a_policy_of_any_size_from_the_first_layout_up_is_taken},
    {"destroy_inside_hook", destroy_from_inside_the_hook_is_safe},
    {"live_refresh", live_refresh_brings_positions_and_fills_after_a_fill},
};

int main(int argc, char** argv) { return run_cases(kCases, sizeof kCases / sizeof kCases[0], argc, argv); }
