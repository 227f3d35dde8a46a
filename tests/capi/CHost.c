/*
 * Gives the C test programs a simulator with one engine, helpers for orders and the order book,
 * and a loop that runs named cases. set_up starts the simulator before the engine, because log_in
 * asks it for its ports; tear_down destroys the engine first and then stops the simulator.
 * Failures are only counted, in g_failures, and run_cases reads that count to judge each case and
 * to choose the exit status.
 */
#include "CHost.h"

#include <time.h>

int g_failures;

void sleep_ms(int ms) {
    struct timespec pause;
    pause.tv_sec = ms / 1000;
    pause.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&pause, NULL);
}

/* ---- fixture: a simulator and an engine logged in as demo ---- */

kx_engine* g_engine;

kx_call_info new_info(void) {
    kx_call_info info;
    memset(&info, 0, sizeof info);
    /* The size tells the library how far it may write into the struct, so it is set after the
       memset, which would clear it. */
    info.size = sizeof info;
    return info;
}

int log_in(kx_engine* engine, const char* user, const char* password, kx_call_info* info) {
    kx_login login;
    memset(&login, 0, sizeof login);
    login.size = sizeof login;
    login.ssm_host = "127.0.0.1";
    login.ssm_port = sim_port(SIM_SSM);
    login.its_host = "127.0.0.1";
    login.its_port = sim_port(SIM_ITS);
    login.user = user;
    login.password = password;
    return kx_engine_login(engine, &login, info);
}

void tear_down(void) {
    kx_engine_destroy(g_engine);
    g_engine = NULL;
    sim_stop();
}

int set_up(int logged_in) {
    kx_call_info info = new_info();
    int ready = sim_start();
    g_engine = kx_engine_create();
    ready = ready && g_engine != NULL && kx_engine_start(g_engine, KX_MODE_PLAIN) == KX_OK;
    /* Only KX_ANSWERED counts as logged in; the server's code and text are printed here, before
       the general set-up message. */
    if (ready && logged_in && log_in(g_engine, "demo", "demo", &info) != KX_ANSWERED) {
        fprintf(stderr, "login: %s %s %s\n", kx_outcome_name(info.outcome), info.code, info.text);
        ready = 0;
    }
    if (!ready) {
        ++g_failures;
        fprintf(stderr, "set-up failed: %s\n", kx_last_error());
        tear_down();
    }
    return ready;
}

kx_action* limit_order(const char* side, const char* quantity, const char* price) {
    kx_action* order = kx_action_create(KX_ACTION_ADD_ORDER);
    CHECK(kx_action_set(order, "contract", "FUTA") == KX_OK);
    CHECK(kx_action_set(order, "side", side) == KX_OK);
    CHECK(kx_action_set(order, "quantity", quantity) == KX_OK);
    CHECK(kx_action_set(order, "price", price) == KX_OK);
    CHECK(kx_action_set(order, "account", "DEMO001") == KX_OK);
    CHECK(kx_action_set_int(order, "order_type", 2) == KX_OK);
    return order;
}

void order_field(const char* order_no, const char* column, char* out, size_t size) {
    kx_snapshot* book = kx_engine_snapshot(g_engine, KX_ORDERS);
    int row;
    out[0] = '\0';
    /* The search runs through every row, so the last row with this number would win; with no match
       out stays "". */
    for (row = 0; row < kx_snapshot_rows(book); ++row)
        if (strcmp(kx_snapshot_field(book, row, "order_no"), order_no) == 0)
            snprintf(out, size, "%s", kx_snapshot_field(book, row, column));
    kx_snapshot_free(book);
}

int wait_for_status(const char* order_no, const char* status) {
    char now[16];
    int tries;
    for (tries = 0; tries < 500; ++tries) {
        order_field(order_no, "status", now, sizeof now);
        if (strcmp(now, status) == 0) return 1;
        sleep_ms(10);
    }
    fprintf(stderr, "order %s has status \"%s\", expected \"%s\"\n", order_no, now, status);
    return 0;
}

/* ---- the runner ---- */

int run_cases(const struct test_case* cases, size_t count, int argc, char** argv) {
    size_t i;
    int ran = 0;
    for (i = 0; i < count; ++i) {
        /* The count before the case is kept, so an earlier failure does not mark this case as
           failed. */
        int wanted = argc < 2, a, before = g_failures;
        for (a = 1; a < argc; ++a)
            if (strcmp(argv[a], cases[i].name) == 0) wanted = 1;
        if (!wanted) continue;
        cases[i].run();
        printf("%s %s\n", g_failures == before ? "[ ok ]" : "[FAIL]", cases[i].name);
        ++ran;
    }
    /* Status 2 means that no name matched; an unknown name beside a known one is passed over. */
    if (ran == 0) {
        fprintf(stderr, "no such case\n");
        return 2;
    }
    return g_failures == 0 ? 0 : 1;
}
