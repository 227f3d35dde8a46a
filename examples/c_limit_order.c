/* A limit order from C: buy 1 FUTA at 4480.00 or better through the C
   interface, then the book. Usage: kestrix-example-c_limit_order SSM_PORT
   ITS_PORT (password in KX_PASSWORD). */
#include <kestrix/kestrix_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Whether the live family (waiting, working or partly filled: the server may
   still fill them) holds the order. */
static int IsLive(const kx_snapshot* live, const char* orderNo) {
    for (int row = 0; row < kx_snapshot_rows(live); ++row)
        if (strcmp(kx_snapshot_field(live, row, "order_no"), orderNo) == 0) return 1;
    return 0;
}

static int PrintBook(kx_engine* engine) {
    kx_snapshot* book = kx_engine_snapshot(engine, KX_ORDERS);
    kx_snapshot* live = kx_engine_snapshot(engine, KX_LIVE_ORDERS);
    if (book == NULL || live == NULL) {
        kx_snapshot_free(book);
        kx_snapshot_free(live);
        return 0;
    }
    for (int row = 0; row < kx_snapshot_rows(book); ++row) {
        const char* orderNo = kx_snapshot_field(book, row, "order_no");
        printf("%s %s %s %s @ %s status %s (%s)\n", orderNo, kx_snapshot_field(book, row, "contract"),
               kx_snapshot_field(book, row, "side")[0] == '0' ? "buy" : "sell",
               kx_snapshot_field(book, row, "quantity"), kx_snapshot_field(book, row, "price"),
               kx_snapshot_field(book, row, "status"), IsLive(live, orderNo) ? "live" : "done");
    }
    kx_snapshot_free(live);
    kx_snapshot_free(book);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s SSM_PORT ITS_PORT (password in KX_PASSWORD)\n", argv[0]);
        return 1;
    }
    const char* password = getenv("KX_PASSWORD");
    kx_engine* engine = kx_engine_create();
    if (engine == NULL || kx_engine_start(engine, KX_MODE_PLAIN) != KX_OK) return 1;
    kx_login login;
    memset(&login, 0, sizeof login);
    login.size = sizeof login;
    login.ssm_host = login.its_host = "127.0.0.1";
    login.ssm_port = atoi(argv[1]), login.its_port = atoi(argv[2]);
    login.user = "demo", login.password = password != NULL ? password : "";
    kx_call_info info;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    int done = 0;
    if (kx_engine_login(engine, &login, &info) != KX_ANSWERED) {
        printf("login failed: %s %s\n", info.code, info.text);
    } else {
        kx_action* order = kx_action_create(KX_ACTION_ADD_ORDER);
        kx_action_set(order, "contract", "FUTA");
        kx_action_set(order, "side", "0"); /* buy */
        kx_action_set(order, "quantity", "1");
        kx_action_set(order, "price", "4480.00");
        kx_action_set(order, "account", "DEMO001");
        kx_action_set_int(order, "order_type", 2); /* limit */
        int outcome = kx_engine_call(engine, order, &info);
        kx_action_free(order);
        if (outcome == KX_ANSWERED && info.order_count == 1)
            done = PrintBook(engine);
        else
            printf("%s: %s %s\n", kx_outcome_name(outcome), info.code, info.text);
        kx_engine_logout(engine);
    }
    kx_engine_destroy(engine);
    return done ? 0 : 1;
}
