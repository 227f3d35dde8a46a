/* A first order from a C host: logs in to the servers, buys 1 FUTA at
 * 4480.00, prints the order's number and its row of the order book, logs out.
 *
 *   first_order SSM_PORT ITS_PORT [TRUST_PEM_FILE]
 *
 * With a trust file the connections are encrypted (cipher mode); without one
 * they are plain. The servers are on this machine (127.0.0.1), user demo,
 * password demo: the simulator's. Build lines are in the package's README.txt
 * and in CMakeLists.txt beside this file. Exit code 0 when the order was answered
 * and shows in the book, 1 when a step failed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <kestrix/Version.h>
#include <kestrix/kestrix_c.h>

static int fail(const char* step, const kx_call_info* info) {
    printf("%s failed: %s\n", step, info != NULL && info->text[0] != '\0' ? info->text : kx_last_error());
    return 1;
}

int main(int argc, char** argv) {
    kx_engine* engine;
    kx_login login;
    kx_call_info info;
    kx_action* order;
    kx_snapshot* book;
    int cipher = argc > 3;
    int outcome;
    int row;

    if (argc < 3) {
        printf("usage: first_order SSM_PORT ITS_PORT [TRUST_PEM_FILE]\n");
        return 2;
    }
    printf("Kestrix %s, TLS by %s\n", KxVersion(), KxTlsLibraryVersion());
    if (cipher && kx_cipher_trust_file(argv[3]) != KX_OK) return fail("trust", NULL);

    engine = kx_engine_create();
    if (engine == NULL || kx_engine_start(engine, cipher ? KX_MODE_CIPHER : KX_MODE_PLAIN) != KX_OK)
        return fail("start", NULL);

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
    if (kx_engine_login(engine, &login, &info) != KX_ANSWERED) return fail("login", &info);

    order = kx_action_create(KX_ACTION_ADD_ORDER);
    kx_action_set(order, "contract", "FUTA");
    kx_action_set(order, "side", "0"); /* buy */
    kx_action_set(order, "quantity", "1");
    kx_action_set(order, "price", "4480.00");
    kx_action_set(order, "account", "DEMO001");
    kx_action_set_int(order, "order_type", 2); /* limit */
    outcome = kx_engine_call(engine, order, &info);
    kx_action_free(order);
    if (outcome != KX_ANSWERED || info.order_count < 1) return fail("order", &info);
    printf("order %s: %s\n", info.orders[0], kx_outcome_name(outcome));

    book = kx_engine_snapshot(engine, KX_ORDERS);
    for (row = 0; row < kx_snapshot_rows(book); ++row)
        if (strcmp(kx_snapshot_field(book, row, "order_no"), info.orders[0]) == 0)
            printf("book: %s %s %s @ %s status %s\n", kx_snapshot_field(book, row, "order_no"),
                   kx_snapshot_field(book, row, "contract"), kx_snapshot_field(book, row, "quantity"),
                   kx_snapshot_field(book, row, "price"), kx_snapshot_field(book, row, "status"));
    kx_snapshot_free(book);

    kx_engine_logout(engine);
    kx_engine_stop(engine);
    kx_engine_destroy(engine);
    printf("traded in %s mode\n", cipher ? "cipher" : "plain");
    return 0;
}
