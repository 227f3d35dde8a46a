/* A first order from a C host, through the C interface only: logs in to the
 * servers, buys 1 FUTA at 4480.00 or better, prints the order's number and
 * its row of the order book, logs out.
 *
 *   c_limit_order SSM_PORT ITS_PORT [TRUST_PEM_FILE]
 *
 * With a trust file the connections are encrypted (cipher mode); without one
 * they are plain. The servers are on this machine (127.0.0.1), user demo,
 * password demo: the simulator's. The Windows package carries this file as
 * example/first_order.c; its build lines are in the package's README.txt and
 * in the CMakeLists.txt beside it. Exit code 0 when the order was answered
 * and shows in the book, 1 when a step failed, 2 for wrong arguments. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <kestrix/Version.h>
#include <kestrix/kestrix_c.h>

static int fail(const char* step, const kx_call_info* info) {
    printf("%s failed: %s\n", step, info != NULL && info->text[0] != '\0' ? info->text : kx_last_error());
    return 1;
}

/* The row of family holding orderNo, or -1. */
static int find_order(const kx_snapshot* family, const char* orderNo) {
    int row;
    for (row = 0; row < kx_snapshot_rows(family); ++row)
        if (strcmp(kx_snapshot_field(family, row, "order_no"), orderNo) == 0) return row;
    return -1;
}

/* Prints the order's row of the book, and whether the server may still fill
 * it (live: waiting, working or partly filled) or not (done); 0 when the
 * book does not hold it. */
static int print_order(kx_engine* engine, const char* orderNo) {
    kx_snapshot* book = kx_engine_snapshot(engine, KX_ORDERS);
    kx_snapshot* live = kx_engine_snapshot(engine, KX_LIVE_ORDERS);
    int row = book != NULL && live != NULL ? find_order(book, orderNo) : -1;
    if (row >= 0)
        printf("book: %s %s %s %s @ %s status %s (%s)\n", orderNo, kx_snapshot_field(book, row, "contract"),
               kx_snapshot_field(book, row, "side")[0] == '0' ? "buy" : "sell",
               kx_snapshot_field(book, row, "quantity"), kx_snapshot_field(book, row, "price"),
               kx_snapshot_field(book, row, "status"), find_order(live, orderNo) >= 0 ? "live" : "done");
    kx_snapshot_free(live);
    kx_snapshot_free(book);
    return row >= 0;
}

/* Places the order and prints it; 0 when a step failed (it says which). */
static int trade(kx_engine* engine) {
    kx_call_info info;
    kx_action* order = kx_action_create(KX_ACTION_ADD_ORDER);
    int outcome;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    kx_action_set(order, "contract", "FUTA");
    kx_action_set(order, "side", "0"); /* buy */
    kx_action_set(order, "quantity", "1");
    kx_action_set(order, "price", "4480.00");
    kx_action_set(order, "account", "DEMO001");
    kx_action_set_int(order, "order_type", 2); /* limit */
    outcome = kx_engine_call(engine, order, &info);
    kx_action_free(order);
    if (outcome != KX_ANSWERED || info.order_count < 1) return !fail("order", &info);
    printf("order %s: %s\n", info.orders[0], kx_outcome_name(outcome));
    if (!print_order(engine, info.orders[0])) {
        printf("order %s is not in the book\n", info.orders[0]);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    kx_engine* engine;
    kx_login login;
    kx_call_info info;
    int cipher = argc > 3;
    int traded;

    if (argc < 3 || argc > 4) {
        printf("usage: %s SSM_PORT ITS_PORT [TRUST_PEM_FILE]\n", argv[0]);
        return 2;
    }
    printf("Kestrix %s, TLS by %s\n", KxVersion(), KxTlsLibraryVersion());
    if (cipher && kx_cipher_trust_file(argv[3]) != KX_OK) return fail("trust", NULL);

    engine = kx_engine_create();
    if (engine == NULL || kx_engine_start(engine, cipher ? KX_MODE_CIPHER : KX_MODE_PLAIN) != KX_OK) {
        fail("start", NULL);
        kx_engine_destroy(engine);
        return 1;
    }

    memset(&login, 0, sizeof login);
    login.size = sizeof login;
    login.ssm_host = "127.0.0.1";
    login.ssm_port = atoi(argv[1]);
    login.its_host = "127.0.0.1";
    login.its_port = atoi(argv[2]);
    login.user = "demo";
    login.password = "demo";
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    if (kx_engine_login(engine, &login, &info) != KX_ANSWERED) {
        fail("login", &info);
        kx_engine_destroy(engine);
        return 1;
    }
    traded = trade(engine);
    kx_engine_logout(engine);
    kx_engine_stop(engine);
    kx_engine_destroy(engine);
    if (!traded) return 1;
    printf("traded in %s mode\n", cipher ? "cipher" : "plain");
    return 0;
}
