/* The C interface as a C host uses it, against the in-process simulator.
 * Usage: kestrix_capi_tests [CASE...]; no argument runs every case. */
#include <kestrix/Version.h>
#include <kestrix/kestrix_c.h>

#include <pthread.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "CHost.h"

/* ---- cases ---- */

static void version_matches_the_header(void) {
    /* The header the host was compiled with and the library it is linked to must name the same
       version, both as text and as a number. The two lookups after it pin the wording of one call
       outcome and one result code, which come from separate functions. */
    CHECK_STR(kx_version(), KESTRIX_VERSION_STRING);
    CHECK(kx_version_number() == KESTRIX_VERSION_NUMBER);
    CHECK_STR(kx_outcome_name(KX_NO_ANSWER), "no answer");
    CHECK_STR(kx_result_name(KX_E_BAD_VALUE), "bad value");
}

/* Two engines share one simulator here: g_engine is logged in as demo, while the second engine is
   first refused by the library itself and then by the server. The case so covers both sources of a
   failed login and the different outcomes they give. */
static void login_gives_the_session_and_a_wrong_password_the_servers_refusal(void) {
    kx_call_info info = new_info();
    kx_engine* other = kx_engine_create();
    kx_snapshot* session;
    if (!set_up(1)) return;
    session = kx_engine_snapshot(g_engine, KX_SESSION);
    CHECK(kx_snapshot_rows(session) == 1);
    CHECK(strlen(kx_snapshot_field(session, 0, "session_id")) > 0);
    CHECK_STR(kx_snapshot_field(session, 0, "user_id"), "demo");
    kx_snapshot_free(session);
    /* One login call covers both servers, so the ITS connection must be up as well when it returns
       as answered. */
    CHECK(kx_engine_server_status(g_engine, KX_SERVER_ITS) == KX_ONLINE);

    CHECK(kx_engine_start(other, KX_MODE_PLAIN) == KX_OK);
    {
        /* logins refused before anything connects: the reason, and words of its text */
        static const struct {
            int ssm_port_more; /* added to the SSM's port */
            const char* password;
            int refusal;
            const char* words;
        } refused[] = {
            /* a port a socket cannot name; 65536 more would wrap round to the SSM's own */
            {65536, "trader", KX_REASON_UNSAFE_VALUE, "outside 1-65535"},
            /* no login request can be made: not a login without an answer */
            {0, "", KX_REASON_MISSING_VALUE, "field 'password' is empty"},
            {0, NULL, KX_REASON_MISSING_VALUE, "field 'password' is empty"},
        };
        size_t i;
        for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
            kx_login login;
            int result;
            memset(&login, 0, sizeof login);
            login.size = sizeof login;
            login.ssm_host = login.its_host = "127.0.0.1";
            /* The sum is kept as an int, so the first case really hands over a number above 65535:
               with a port of 40000 it is 105536. */
            login.ssm_port = sim_port(SIM_SSM) + refused[i].ssm_port_more;
            login.its_port = sim_port(SIM_ITS);
            login.user = "trader";
            login.password = refused[i].password;
            result = kx_engine_login(other, &login, &info);
            /* A refused login must agree in every place a host may look: the outcome, the reason,
               the words of the text, the same text from kx_last_error, and an SSM that is not
               online. */
            if (result != KX_REFUSED || info.refusal != refused[i].refusal ||
                strstr(info.text, refused[i].words) == NULL || strcmp(info.text, kx_last_error()) != 0 ||
                kx_engine_server_status(other, KX_SERVER_SSM) == KX_ONLINE) {
                ++g_failures;
                fprintf(stderr, "refused login %u: %s, refusal %d (%s)\n", (unsigned)i, kx_outcome_name(result),
                        (int)info.refusal, info.text);
            }
        }
        /* This count has to come before the login below, which does reach the server under the
           same user name and would leave such a line. */
        CHECK(sim_received(SIM_SSM, "login|13|trader|") == 0);
    }
    /* Here the server answers and says no, so the outcome is KX_SERVER_ERROR with the server's own
       code, not KX_REFUSED as in the cases above. */
    CHECK(log_in(other, "trader", "not-the-password", &info) == KX_SERVER_ERROR);
    CHECK(info.outcome == KX_SERVER_ERROR);
    CHECK_STR(info.code, "102");
    kx_engine_destroy(other);

    CHECK(kx_engine_logout(g_engine) == KX_OK);
    /* The logout call may return before its line has arrived at the simulator, so the line is
       waited for and not just counted. This has to happen before tear_down, which takes the
       simulator and its record away. */
    CHECK(sim_wait_received(SIM_SSM, "logout|", 2000));
    tear_down();
}

/* A buy at 4480.00 rests below the last price of 4500.00, and then the price is moved down onto
   it. The status goes from "1" to "3", and the filled lot must show up in the position. */
static void a_limit_order_answers_with_its_number_and_fills_when_the_price_reaches_it(void) {
    kx_call_info info = new_info();
    kx_action* order;
    kx_action* query;
    kx_snapshot* positions;
    int row, found = 0;
    if (!set_up(1)) return;
    order = limit_order("0", "1", "4480.00");
    CHECK(kx_engine_call(g_engine, order, &info) == KX_ANSWERED);
    CHECK(info.order_count == 1);
    /* The resting status is awaited before the price moves. Without this step an order that filled
       straight away would pass too, and the fill would not be shown to come from the new price. */
    CHECK(wait_for_status(info.orders[0], "1"));
    CHECK(sim_set_price("FUTA", "4480.00"));
    CHECK(wait_for_status(info.orders[0], "3"));

    query = kx_action_create(KX_ACTION_QUERY_POSITION);
    CHECK(kx_action_set(query, "account", "DEMO001") == KX_OK);
    /* A host that needs no details may pass NULL for the info, as the outcome is also the return
       value. The query is answered before the positions are copied, so the copy is not taken while
       the answer is on its way. */
    CHECK(kx_engine_call(g_engine, query, NULL) == KX_ANSWERED);
    positions = kx_engine_snapshot(g_engine, KX_POSITIONS);
    for (row = 0; row < kx_snapshot_rows(positions); ++row)
        if (strcmp(kx_snapshot_field(positions, row, "contract"), "FUTA") == 0) {
            found = 1;
            /* The buy of 1 lot above adds to the holding: 2 + 1 = 3. */
            CHECK_STR(kx_snapshot_field(positions, row, "quantity"), "3"); /* 2 held from the day's start */
        }
    /* Without this check the loop would pass when the snapshot has no FUTA row at all. */
    CHECK(found);
    kx_snapshot_free(positions);
    kx_action_free(query);
    kx_action_free(order);
    tear_down();
}

/* The buy at 4400.00 lies well below the last price, so it stays live long enough to be changed
   and then cancelled. A fill in between would leave nothing to cancel. */
static void a_change_and_a_cancel_reach_the_order(void) {
    kx_call_info info = new_info();
    kx_action* order;
    kx_action* change;
    kx_action* cancel;
    char quantity[16];
    if (!set_up(1)) return;
    order = limit_order("0", "1", "4400.00");
    CHECK(kx_engine_call(g_engine, order, &info) == KX_ANSWERED && info.order_count == 1);

    change = kx_action_create(KX_ACTION_CHANGE_ORDER);
    CHECK(kx_action_set(change, "order_no", info.orders[0]) == KX_OK);
    /* The price is handed over again with its old value; only the quantity differs, from 1 to 2. */
    CHECK(kx_action_set(change, "price", "4400.00") == KX_OK);
    CHECK(kx_action_set(change, "quantity", "2") == KX_OK);
    {
        /* The change gets an info of its own, so that the number in info.orders[0] survives and
           can be compared with it. A changed order must keep its number, since the cancel below
           still uses the first one. */
        kx_call_info changed = new_info();
        CHECK(kx_engine_call(g_engine, change, &changed) == KX_ANSWERED);
        CHECK(changed.order_count == 1 && strcmp(changed.orders[0], info.orders[0]) == 0);
    }
    /* The book is read once, without polling: when the blocking call returns as answered, the new
       quantity must already be there. */
    order_field(info.orders[0], "quantity", quantity, sizeof quantity);
    CHECK_STR(quantity, "2");

    cancel = kx_action_create(KX_ACTION_CANCEL_ORDER);
    CHECK(kx_action_set(cancel, "order_no", info.orders[0]) == KX_OK);
    /* kx_engine_send does not wait for an answer, so unlike after the change the new status has to
       be polled for. */
    CHECK(kx_engine_send(g_engine, cancel) == KX_OK);
    CHECK(wait_for_status(info.orders[0], "4"));
    kx_action_free(cancel);
    kx_action_free(change);
    kx_action_free(order);
    tear_down();
}

/* Polls until the server received count lines that start with prefix, for up to 5 s. */
static int wait_for_received_count(int server, const char* prefix, int count) {
    int tries;
    for (tries = 0; tries < 500 && sim_received(server, prefix) < count; ++tries) sleep_ms(10);
    /* The count is read again, so a line that came in during the last pause still counts. More
       lines than asked for pass as well; a caller that needs the exact number checks it
       separately. */
    return sim_received(server, prefix) >= count;
}

/* The text of key's value in a group line's condition ("KEY=value," or ";" or "|" after it). */
static void condition_value(const char* line, const char* key, char* out, size_t size) {
    const char* at = strstr(line, key);
    size_t length = 0;
    if (at != NULL) {
        at += strlen(key);
        /* The value ends at the first ',', ';' or '|': with the key "SEQ=", the line
           "OCO:OCOGROUP=20240102090000123,SEQ=1|" gives "1". A key that is not found leaves the
           length at 0 and so gives "", and a value too long for the buffer is cut to size - 1. */
        length = strcspn(at, ",;|");
        if (length >= size) length = size - 1;
        memcpy(out, at, length);
    }
    out[length] = '\0';
}

/* A group order handed to kx_engine_send goes out as it was composed, once:
 * its legs under one group, numbered from 1. */
static void a_sent_group_order_goes_out_as_one_group(void) {
    kx_action* oco;
    char lines[2][512];
    char group[2][64];
    char seq[2][8];
    int leg;
    if (!set_up(1)) return;
    oco = kx_action_create(KX_ACTION_ADD_OCO_ORDER);
    CHECK(kx_action_set(oco, "contract", "FUTA") == KX_OK && kx_action_set(oco, "side", "1") == KX_OK);
    /* The price of 4600.00 and the act_price of 4300.00 lie on either side of the last price of
       4500.00. */
    CHECK(kx_action_set(oco, "quantity", "1") == KX_OK && kx_action_set(oco, "price", "4600.00") == KX_OK);
    CHECK(kx_action_set(oco, "act_price", "4300.00") == KX_OK && kx_action_set(oco, "stop_dir", "1") == KX_OK);
    CHECK(kx_action_set(oco, "account", "DEMO001") == KX_OK);
    CHECK(kx_engine_send(g_engine, oco) == KX_OK);
    /* One send must become two order lines, one for each leg. The send does not wait for them, so
       they are awaited before they are read. */
    CHECK(wait_for_received_count(SIM_ITS, "ORD|add|", 2));
    for (leg = 0; leg < 2; ++leg) {
        CHECK(sim_received_line(SIM_ITS, "ORD|add|", leg, lines[leg], sizeof lines[leg]));
        condition_value(lines[leg], "OCOGROUP=", group[leg], sizeof group[leg]);
        condition_value(lines[leg], "SEQ=", seq[leg], sizeof seq[leg]);
    }
    /* The length test also rules out an empty group: two lines without any OCOGROUP would both
       give "" and compare as equal. */
    CHECK(strlen(group[0]) > 17 && strcmp(group[0], group[1]) == 0);
    CHECK_STR(seq[0], "1");
    CHECK_STR(seq[1], "2");
    /* A line sent twice by mistake would come a little later; the pause gives it time to arrive,
       so that the exact count after it means something. */
    sleep_ms(100);
    CHECK(sim_received(SIM_ITS, "ORD|add|") == 2); /* nothing more went out */
    kx_action_free(oco);
    tear_down();
}

/* Each failure kind of a blocking call, and what reached the server. */
static void every_outcome_kind_of_a_blocking_call(void) {
    kx_call_info info = new_info();
    kx_action* order;
    kx_action* empty;
    kx_action* query;
    kx_engine* idle;
    kx_engine* offline;
    if (!set_up(1)) return;

    order = limit_order("0", "1", "4480.00");
    /* This replaces the contract that limit_order set. The value is not empty and has no forbidden
       character, so the library lets the order through and it is the server that rejects it, with
       code 140. */
    CHECK(kx_action_set(order, "contract", "NOPE") == KX_OK);
    CHECK(kx_engine_call(g_engine, order, &info) == KX_REJECTED);
    CHECK_STR(info.code, "140");
    CHECK(info.order_count == 0);

    empty = kx_action_create(KX_ACTION_CUSTOM_QUERY); /* a query kind of 0 names no query */
    CHECK(kx_engine_call(g_engine, empty, &info) == KX_REFUSED);
    CHECK(info.refusal == KX_REASON_MISSING_VALUE);
    /* For this action the text is just the general name of the reason. A login without a password,
       in contrast, names the field in its text. */
    CHECK_STR(info.text, kx_refusal_name(KX_REASON_MISSING_VALUE));
    CHECK(strlen(info.text) > 0 && strcmp(info.text, kx_last_error()) == 0);
    /* The same refusal has two values: KX_REFUSED is the outcome of a call, KX_E_REFUSED the
       result of a send. A host must compare each with the set that belongs to its function. */
    CHECK(kx_engine_send(g_engine, empty) == KX_E_REFUSED);
    kx_action_free(empty);
    empty = kx_action_create(KX_ACTION_ADD_STOP_ORDER); /* a ',' would cut the condition */
    CHECK(kx_action_set(empty, "contract", "FUTA") == KX_OK && kx_action_set(empty, "side", "1") == KX_OK);
    CHECK(kx_action_set(empty, "quantity", "1") == KX_OK && kx_action_set(empty, "stop_dir", "1") == KX_OK);
    /* Setting "4480,00" succeeds, because a comma is not refused in a field as such. It is refused
       when the order is about to go out, where the comma would act as a separator. */
    CHECK(kx_action_set(empty, "act_price", "4480,00") == KX_OK);
    CHECK(kx_engine_call(g_engine, empty, &info) == KX_REFUSED);
    CHECK(info.refusal == KX_REASON_UNSAFE_VALUE);

    query = kx_action_create(KX_ACTION_QUERY_ACCOUNT);
    CHECK(kx_action_set(query, "account", "DEMO001") == KX_OK);
    /* The query is answered once before the server is muted, so the missing answer below can only
       be due to the muting. The same info is used again after two refusals, which shows that the
       reason and the order count are reset by a call that succeeds. */
    CHECK(kx_engine_call(g_engine, query, &info) == KX_ANSWERED);
    CHECK(info.refusal == KX_REASON_NONE && info.order_count == 0);
    sim_mute(SIM_ITS, 1);
    CHECK(kx_engine_set_time_limit(g_engine, 200) == KX_OK);
    CHECK(kx_engine_call(g_engine, query, &info) == KX_NO_ANSWER);
    /* The limit is 200 ms; the 10 ms less leave room for the rounding of timers. Running out of
       time is no refusal, so the reason stays KX_REASON_NONE. */
    CHECK(info.elapsed_ms >= 190 && info.refusal == KX_REASON_NONE);
    sim_mute(SIM_ITS, 0);

    idle = kx_engine_create(); /* never started */
    /* The two engines tell two states apart: one that was never started gives stopped, with a
       reason, and one that was started but never logged in gives offline. Call and send must agree
       on this, each with its own set of values. */
    CHECK(kx_engine_call(idle, query, &info) == KX_STOPPED);
    CHECK(info.refusal == KX_REASON_NOT_STARTED);
    CHECK(kx_engine_send(idle, query) == KX_E_STOPPED);
    offline = kx_engine_create(); /* started, never logged in */
    CHECK(kx_engine_start(offline, KX_MODE_PLAIN) == KX_OK);
    CHECK(kx_engine_call(offline, query, &info) == KX_OFFLINE);
    CHECK(kx_engine_send(offline, query) == KX_E_OFFLINE);
    CHECK(kx_engine_logout(idle) == KX_E_STOPPED);
    kx_engine_destroy(offline);
    kx_engine_destroy(idle);

    CHECK(sim_received(SIM_ITS, "ORD|add|") == 1); /* only the rejected order went out */
    CHECK(sim_received(SIM_ITS, "ITS|Customquery|") == 0);
    kx_action_free(query);
    kx_action_free(empty);
    kx_action_free(order);
    tear_down();
}

/* A host built against a shorter kx_call_info gets only what fits. */
static void a_shorter_call_info_is_written_only_as_far_as_its_size(void) {
    kx_call_info info;
    /* An engine that was never started ends the call at once as stopped, yet still fills the info.
       That is all this case needs, so it runs without a simulator. */
    kx_action* empty = kx_action_create(KX_ACTION_PING);
    kx_engine* idle = kx_engine_create();
    /* Every byte gets a known pattern, so a field the library did not touch can be recognised: a
       number of four bytes then reads 0x5a5a5a5a. */
    memset(&info, 0x5a, sizeof info);
    /* The size ends where the text begins, so the outcome before it is written, while the text and
       the order count after it must keep the pattern. */
    info.size = (uint32_t)offsetof(kx_call_info, text);
    CHECK(kx_engine_call(idle, empty, &info) == KX_STOPPED);
    CHECK(info.outcome == KX_STOPPED);
    CHECK(info.text[0] == 0x5a && info.order_count == 0x5a5a5a5a);

    /* the layout before the refusal and the time were added */
    memset(&info, 0x5a, sizeof info);
    /* Now the size takes in the text and the order count but stops at the refusal, so the first
       two are filled and the last two keep the pattern. */
    info.size = (uint32_t)offsetof(kx_call_info, refusal);
    CHECK(kx_engine_call(idle, empty, &info) == KX_STOPPED);
    CHECK(info.order_count == 0 && strlen(info.text) > 0);
    CHECK(info.refusal == 0x5a5a5a5a && info.elapsed_ms == 0x5a5a5a5a);
    kx_engine_destroy(idle);
    kx_action_free(empty);
}

/* kx_login as a later header might lay it out: this one's fields, then more. */
struct later_login {
    /* The known layout comes first, so a pointer to this member is also the start of the longer
       block that the size describes. */
    kx_login login;
    const char* added_host;
    int added_port;
};

struct login_size {
    const char* what;
    uint32_t size;
    int outcome;
};

/* kx_login grows at its end: the first layout's size and a later, longer one
 * log in (the bytes past this library's layout are not read); a size that
 * ends before the password is refused before anything connects. */
static void a_login_of_any_size_from_the_first_layout_up_logs_in(void) {
    /* The smallest size that may log in ends right after the password pointer. A longer one need
       not match any field, as sizeof(kx_login) + 3 shows; one that stops inside or before the
       password leaves the library nothing it could log in with. */
    static const struct login_size cases[] = {
        {"the first layout", (uint32_t)(offsetof(kx_login, password) + sizeof(const char*)), KX_ANSWERED},
        {"a later, longer layout", (uint32_t)sizeof(struct later_login), KX_ANSWERED},
        {"a later size that is no field's end", (uint32_t)sizeof(kx_login) + 3, KX_ANSWERED},
        {"cut inside the password", (uint32_t)(offsetof(kx_login, password) + 2), KX_REFUSED},
        {"ends before the password", (uint32_t)offsetof(kx_login, password), KX_REFUSED},
        {"only the size", (uint32_t)sizeof(uint32_t), KX_REFUSED},
    };
    size_t i;
    /* Only the simulator's servers are needed: each case below logs in with an engine of its own,
       so g_engine stays without a login. */
    if (!set_up(0)) return;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        struct later_login later;
        kx_call_info info = new_info();
        kx_engine* engine = kx_engine_create();
        int result;
        memset(&later, 0x5a, sizeof later); /* what a longer layout holds past this one: never read */
        later.login.size = cases[i].size;
        later.login.ssm_host = later.login.its_host = "127.0.0.1";
        later.login.ssm_port = sim_port(SIM_SSM);
        later.login.its_port = sim_port(SIM_ITS);
        /* These two belong to the known layout, so the library may read them when the size covers
           them. Left with the fill pattern, the host pointer would point nowhere. */
        later.login.curr_host = NULL;
        later.login.curr_port = 0;
        later.login.user = "demo";
        later.login.password = "demo";
        CHECK(kx_engine_start(engine, KX_MODE_PLAIN) == KX_OK);
        result = kx_engine_login(engine, &later.login, &info);
        /* A login that should be refused must also give KX_REASON_WRONG_CLASS and must not have
           brought the SSM online; for the sizes that log in, the outcome is enough. */
        if (result != cases[i].outcome ||
            (result == KX_REFUSED && (info.refusal != KX_REASON_WRONG_CLASS ||
                                      kx_engine_server_status(engine, KX_SERVER_SSM) == KX_ONLINE))) {
            ++g_failures;
            fprintf(stderr, "login of size %u (%s): %s, expected %s (%s)\n", (unsigned)cases[i].size, cases[i].what,
                    kx_outcome_name(result), kx_outcome_name(cases[i].outcome), info.text);
        }
        /* Each size gets a new engine, so a session left over from one case cannot make the next
           one look logged in. */
        kx_engine_destroy(engine);
    }
    tear_down();
}

struct cut_size {
    size_t size;  /* ends inside the field that starts at untouched */
    size_t untouched;
};

/* A size that ends inside a field rounds down: no part of a text without its
 * terminator, no part of a number. */
static void a_size_inside_a_field_leaves_that_field_alone(void) {
    /* In order, the cuts leave two bytes of the outcome, ten bytes of the text, one whole order
       number with one byte of the next, and all but the last byte of the struct. The third case
       shows that the list of order numbers counts as one field: even the number that would fit is
       not written. */
    static const struct cut_size cases[] = {
        {offsetof(kx_call_info, outcome) + 2, offsetof(kx_call_info, outcome)},
        {offsetof(kx_call_info, text) + 10, offsetof(kx_call_info, text)},
        {offsetof(kx_call_info, orders) + KX_ORDER_NO_SIZE + 1, offsetof(kx_call_info, orders)},
        {sizeof(kx_call_info) - 1, offsetof(kx_call_info, elapsed_ms)},
    };
    kx_action* empty = kx_action_create(KX_ACTION_PING);
    kx_engine* idle = kx_engine_create();
    size_t i, byte;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        kx_call_info info;
        const unsigned char* bytes = (const unsigned char*)&info;
        int cut_written = 0;
        memset(&info, 0x5a, sizeof info);
        info.size = (uint32_t)cases[i].size;
        CHECK(kx_engine_call(idle, empty, &info) == KX_STOPPED);
        /* The check runs from the start of the cut field to the end of the struct, so it finds a
           partly written field as well as a write past the given size. */
        for (byte = cases[i].untouched; byte < sizeof info; ++byte) cut_written |= bytes[byte] != 0x5a;
        if (cut_written) fprintf(stderr, "size %u wrote into the field at byte %u\n", (unsigned)cases[i].size,
                                 (unsigned)cases[i].untouched);
        CHECK(!cut_written);
        /* Rounding down may drop the cut field only: where the cut lies behind the text, the text
           must still have been filled in. */
        if (cases[i].untouched > offsetof(kx_call_info, text)) CHECK(strlen(info.text) > 0);
    }
    kx_engine_destroy(idle);
    kx_action_free(empty);
}

/* One call of kx_action_set and the result it must give. The action type belongs to the case,
   because which field names exist depends on it. */
struct bad_set {
    int type;
    const char* field;
    const char* value;
    int expected;
};

static void bad_fields_and_values_are_refused_as_they_are_set(void) {
    /* The array is two bytes longer than the limit: the memset below writes KX_MAX_VALUE_LENGTH +
       1 letters and leaves the last byte as the closing zero, so the value is too long by exactly
       one character. */
    static char huge[KX_MAX_VALUE_LENGTH + 2];
    /* The first rows try characters that would break a message line, then a value that is too
       long. Next come texts that are no number for a number field: a word, a trailing blank, and
       99999999999, which is past the 32-bit maximum of 2147483647. The last rows name fields that
       the action type does not have, or pass NULL. */
    static const struct bad_set cases[] = {
        {KX_ACTION_ADD_ORDER, "contract", "FU|TA", KX_E_BAD_VALUE},
        {KX_ACTION_ADD_ORDER, "account", "DEMO001\n", KX_E_BAD_VALUE},
        {KX_ACTION_ADD_ORDER, "price", "1\r", KX_E_BAD_VALUE},
        {KX_ACTION_ADD_ORDER, "contract", huge, KX_E_BAD_VALUE},
        {KX_ACTION_ADD_ORDER, "order_type", "two", KX_E_BAD_VALUE},
        {KX_ACTION_ADD_ORDER, "order_type", "2 ", KX_E_BAD_VALUE},
        {KX_ACTION_ADD_ORDER, "order_type", "99999999999", KX_E_BAD_VALUE},
        {KX_ACTION_ADD_ORDER, "no_such_field", "1", KX_E_UNKNOWN},
        {KX_ACTION_CANCEL_ORDER, "contract", "FUTA", KX_E_UNKNOWN},
        {KX_ACTION_ADD_ORDER, "contract", NULL, KX_E_ARGUMENT},
        {KX_ACTION_ADD_ORDER, NULL, "x", KX_E_ARGUMENT},
    };
    size_t i;
    memset(huge, 'A', sizeof huge - 1);
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        kx_action* action = kx_action_create(cases[i].type);
        int result = kx_action_set(action, cases[i].field, cases[i].value);
        if (result != cases[i].expected) {
            ++g_failures;
            fprintf(stderr, "case %u: set gives %d, expected %d\n", (unsigned)i, result, cases[i].expected);
        }
        CHECK(strlen(kx_last_error()) > 0);
        /* A refused value must not have been stored either, so reading the field back may not show
           the '|'. For a field the type does not have the read gives NULL, and there is nothing to
           look at. */
        if (cases[i].field != NULL && kx_action_get(action, cases[i].field) != NULL)
            CHECK(strchr(kx_action_get(action, cases[i].field), '|') == NULL);
        kx_action_free(action);
    }
    CHECK(kx_action_create(0) == NULL && kx_action_create(23) == NULL);
    /* A NULL handle is reported as a bad argument, which differs from the KX_E_BAD_HANDLE that a
       destroyed or foreign handle gives. Functions that return a pointer report it as NULL. */
    CHECK(kx_action_set(NULL, "contract", "x") == KX_E_ARGUMENT);
    CHECK(kx_engine_start(NULL, 0) == KX_E_ARGUMENT);
    CHECK(kx_engine_set_time_limit(NULL, 10) == KX_E_ARGUMENT);
    CHECK(kx_engine_snapshot(NULL, KX_ORDERS) == NULL);
}

/* A new order with its contract, side or quantity empty could only be
 * refused by the server: it is refused before anything is sent. */
static void an_order_lacking_what_it_needs_is_refused_unsent(void) {
    /* An order type and the one field that is left empty; everything else the type needs is filled
       in, so the refusal can only be about that field. */
    struct missing_case {
        int type;
        const char* blank;
    };
    /* The last two rows leave out a field of the second and of the third leg: each leg needs its
       own values, not just the first. */
    static const struct missing_case cases[] = {
        {KX_ACTION_ADD_ORDER, "contract"},     {KX_ACTION_ADD_ORDER, "side"},
        {KX_ACTION_ADD_ORDER, "quantity"},     {KX_ACTION_ADD_ORDER_41, "contract"},
        {KX_ACTION_ADD_STOP_ORDER, "side"},    {KX_ACTION_ADD_OCO_ORDER, "quantity"},
        {KX_ACTION_ADD_OAO_ORDER, "leg2_side"}, {KX_ACTION_ADD_OAO_ORDER, "leg3_contract"},
    };
    static const char* const values[][2] = {
        {"contract", "FUTA"},      {"side", "1"},           {"quantity", "1"},       {"price", "4480.00"},
        {"account", "DEMO001"},    {"stop_dir", "1"},       {"act_price", "4470.00"}, {"leg1_contract", "FUTA"},
        {"leg1_side", "0"},        {"leg1_quantity", "1"},  {"leg2_contract", "FUTA"}, {"leg2_side", "1"},
        {"leg2_quantity", "1"},    {"leg3_contract", "FUTA"}, {"leg3_side", "1"},   {"leg3_quantity", "1"},
    };
    kx_call_info info = new_info();
    size_t i, v;
    if (!set_up(1)) return;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        kx_action* order = kx_action_create(cases[i].type);
        /* The table holds the fields of all the order types together, so some are unknown to the
           type at hand and their set fails. That is expected and the result is not checked: a
           plain order, for one, has no use for the leg fields. */
        for (v = 0; v < sizeof values / sizeof values[0]; ++v)
            if (strcmp(values[v][0], cases[i].blank) != 0) kx_action_set(order, values[v][0], values[v][1]);
        /* The text must name the empty field, as the reason alone would not tell a host which of
           its values is missing. */
        if (kx_engine_call(g_engine, order, &info) != KX_REFUSED || info.refusal != KX_REASON_MISSING_VALUE ||
            strstr(info.text, cases[i].blank) == NULL) {
            ++g_failures;
            fprintf(stderr, "type %d without %s: %s (%s)\n", cases[i].type, cases[i].blank,
                    kx_outcome_name(info.outcome), info.text);
        }
        /* A send has no info to fill, so the name of the field must be found through
           kx_last_error. */
        CHECK(kx_engine_send(g_engine, order) == KX_E_REFUSED && strstr(kx_last_error(), cases[i].blank) != NULL);
        kx_action_free(order);
    }
    /* One count at the end covers all the cases, both the calls and the sends: not a single order
       line may have reached the server. */
    CHECK(sim_received(SIM_ITS, "ORD|") == 0);
    tear_down();
}

static void fields_read_back_and_are_listed_by_type(void) {
    kx_action* order = kx_action_create(KX_ACTION_ADD_OAO_ORDER);
    int i, count = kx_action_field_count(KX_ACTION_ADD_OAO_ORDER), listed = 0;
    CHECK(kx_action_type_of(order) == KX_ACTION_ADD_OAO_ORDER);
    CHECK(kx_action_set(order, "leg2_price", "4510.00") == KX_OK);
    CHECK_STR(kx_action_get(order, "leg2_price"), "4510.00");
    /* A field that was never set reads as "", not as NULL; NULL is what an unknown field gives. */
    CHECK_STR(kx_action_get(order, "leg1_price"), "");
    /* Field indexes run from 0 to count - 1, and every listed name must be readable on an action
       of that type. The index count itself gives NULL, so a host may also walk the list until
       then. */
    for (i = 0; i < count; ++i) {
        const char* name = kx_action_field_name(KX_ACTION_ADD_OAO_ORDER, i);
        CHECK(name != NULL && kx_action_get(order, name) != NULL);
        /* error_text is filled by the engine and not by the host; finding it shows that the list
           holds the result fields too. */
        if (name != NULL && strcmp(name, "error_text") == 0) listed = 1;
    }
    CHECK(listed);
    CHECK(kx_action_field_name(KX_ACTION_ADD_OAO_ORDER, count) == NULL);
    kx_action_free(order);

    /* Flags: a number, a result, a field a new order needs. */
    CHECK(kx_action_field_flags(KX_ACTION_ADD_ORDER, 0) == KX_FIELD_REQUIRED); /* contract */
    /* Zero is a proper answer here: a text field that a host may leave empty. An index or type
       that does not exist gives KX_E_UNKNOWN instead, so the two cannot be confused. */
    CHECK(kx_action_field_flags(KX_ACTION_ADD_ORDER, 1) == 0);                 /* price */
    CHECK(kx_action_field_flags(KX_ACTION_ADD_ORDER, 5) == KX_FIELD_NUMBER);   /* order_type */
    CHECK(kx_action_field_flags(KX_ACTION_VERIFY, 2) == (KX_FIELD_NUMBER | KX_FIELD_RESULT)); /* done */
    CHECK(kx_action_field_flags(KX_ACTION_QUERY_ACCOUNT, 1) == KX_FIELD_RESULT);              /* error_code */
    CHECK(kx_action_field_flags(KX_ACTION_QUERY_ACCOUNT, 3) == KX_E_UNKNOWN);
    CHECK(kx_action_field_flags(23, 0) == KX_E_UNKNOWN);

    order = kx_action_create(KX_ACTION_CALC_ORDER);
    CHECK(kx_action_set_int(order, "quantity", 7) == KX_OK);
    CHECK_STR(kx_action_get(order, "quantity"), "7");
    /* A number may also be set into a text field, where it is stored as its digits: 42 reads back
       as "42". */
    CHECK(kx_action_set_int(order, "contract", 42) == KX_OK);
    CHECK_STR(kx_action_get(order, "contract"), "42");
    kx_action_free(order);

    /* Each number field keeps its own text: reading a second leaves the first as it was. */
    order = kx_action_create(KX_ACTION_CALC_ORDER);
    CHECK(kx_action_set_int(order, "quantity", 7) == KX_OK);
    CHECK(kx_action_set_int(order, "side", 1) == KX_OK);
    {
        const char* quantity = kx_action_get(order, "quantity");
        const char* side = kx_action_get(order, "side");
        CHECK_STR(quantity, "7");
        CHECK_STR(side, "1");
        /* This compares the pointers, not the texts. A host may keep the pointer from one read
           while it reads the same field again, as long as the value is not changed in between. */
        CHECK(kx_action_get(order, "quantity") == quantity); /* read again unchanged: the same text */
    }
    kx_action_free(order);
}

/* What is expected of one family: the name of its first column and the fewest rows it may have.
   The number is a lower bound, so a family that gathers more rows still passes. */
struct family_case {
    int family;
    const char* first_column;
    int at_least_rows;
};

/* Every family after a session with an order, a fill and every query. */
static void every_family_snapshots_with_named_columns(void) {
    /* The single order is filled at once, so there need be no working order, and the history may
       be empty too. KX_ERRORS and KX_REJECTED_ORDER must have a row even though every call in this
       case is answered without an error. */
    static const struct family_case cases[] = {
        {KX_ORDERS, "order_no", 1},          {KX_WORKING_ORDERS, "order_no", 0},
        {KX_FINISHED_ORDERS, "order_no", 1}, {KX_POSITIONS, "contract", 1},
        {KX_FILLS, "contract", 1},           {KX_HISTORY, "contract", 0},
        {KX_BOD_POSITIONS, "contract", 1},   {KX_ACCOUNT, "balance", 1},
        {KX_CURRENCIES, "currency", 1},      {KX_SESSION, "session_id", 1},
        {KX_SESSION_ORDER_TYPES, "key", 1},  {KX_ERRORS, "code", 1},
        {KX_REJECTED_ORDER, "contract", 1},  {KX_RATIOS, "contract", 1},
        {KX_CALCULATION, "contract", 1},     {KX_SUMMARY_WORKING, "contract", 1},
        {KX_SUMMARY_FILLS, "contract", 1},   {KX_LOG_STATE, "folder", 1},
        {KX_POSITION_UPDATES, "account", 1},
    };
    static const int queries[] = {KX_ACTION_QUERY_ACCOUNT, KX_ACTION_QUERY_POSITION, KX_ACTION_QUERY_TRADE,
                                  KX_ACTION_QUERY_HISTORY, KX_ACTION_BOD_DATA};
    kx_call_info info = new_info();
    kx_action* action;
    size_t i;
    int c;
    if (!set_up(1)) return;
    action = limit_order("0", "1", "4500.00"); /* at the last price: fills at once */
    CHECK(kx_engine_call(g_engine, action, &info) == KX_ANSWERED);
    /* The fill has to be in before the queries go out, since the families for fills, positions and
       finished orders must each have a row afterwards. */
    CHECK(info.order_count == 1 && wait_for_status(info.orders[0], "3"));
    kx_action_free(action);
    /* All the queries run before any family is looked at: apart from working orders and history,
       each must hold at least one row by then. Only KX_ACTION_BOD_DATA is sent without an account. */
    for (i = 0; i < sizeof queries / sizeof queries[0]; ++i) {
        action = kx_action_create(queries[i]);
        if (queries[i] != KX_ACTION_BOD_DATA) CHECK(kx_action_set(action, "account", "DEMO001") == KX_OK);
        CHECK(kx_engine_call(g_engine, action, &info) == KX_ANSWERED);
        kx_action_free(action);
    }
    action = kx_action_create(KX_ACTION_CUSTOM_QUERY);
    CHECK(kx_action_set_int(action, "query_kind", 1) == KX_OK && kx_action_set(action, "contract", "FUTA") == KX_OK);
    CHECK(kx_engine_call(g_engine, action, &info) == KX_ANSWERED);
    kx_action_free(action);
    action = kx_action_create(KX_ACTION_CALC_ORDER);
    CHECK(kx_action_set(action, "contract", "FUTA") == KX_OK && kx_action_set(action, "price", "4500.00") == KX_OK);
    CHECK(kx_action_set_int(action, "quantity", 1) == KX_OK && kx_action_set(action, "account", "DEMO001") == KX_OK);
    CHECK(kx_engine_call(g_engine, action, &info) == KX_ANSWERED);
    kx_action_free(action);

    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        kx_snapshot* snapshot = kx_engine_snapshot(g_engine, cases[i].family);
        int rows = kx_snapshot_rows(snapshot), columns = kx_snapshot_columns(snapshot);
        if (snapshot == NULL || rows < cases[i].at_least_rows || columns < 2 ||
            strcmp(kx_snapshot_column_name(snapshot, 0), cases[i].first_column) != 0) {
            ++g_failures;
            fprintf(stderr, "family %d: %d rows, %d columns\n", cases[i].family, rows, columns);
        }
        CHECK(kx_snapshot_column_index(snapshot, cases[i].first_column) == 0);
        CHECK(kx_snapshot_column_index(snapshot, "no_such_column") == KX_E_UNKNOWN);
        /* Valid indexes run from 0 to one below the count, so the count itself is the first that
           must give NULL, for rows as for columns. */
        CHECK(kx_snapshot_value(snapshot, rows, 0) == NULL && kx_snapshot_value(snapshot, 0, columns) == NULL);
        CHECK(kx_snapshot_value(snapshot, -1, 0) == NULL);
        if (rows > 0) {
            const char* cells[64];
            /* The return value is the number of cells written, so it equals the column count only
               when the array is large enough. With room for a single cell it is 1, and a row that
               does not exist gives a negative value. */
            CHECK(kx_snapshot_row(snapshot, 0, cells, 64) == columns);
            /* This compares pointers: a row read as a whole hands out the same texts as single
               reads do, so they last as long as the snapshot. */
            CHECK(cells[columns - 1] == kx_snapshot_value(snapshot, 0, columns - 1));
            CHECK(kx_snapshot_row(snapshot, 0, cells, 1) == 1 && kx_snapshot_row(snapshot, rows, cells, 1) < 0);
        }
        CHECK(kx_engine_counter(g_engine, cases[i].family) >= 0);
        /* The family's own column list names the snapshot's columns. */
        CHECK(kx_family_column_count(cases[i].family) == columns);
        for (c = 0; c < columns; ++c) CHECK_STR(kx_family_column_name(cases[i].family, c), kx_snapshot_column_name(snapshot, c));
        CHECK(kx_family_column_name(cases[i].family, columns) == NULL);
        kx_snapshot_free(snapshot);
    }
    CHECK(kx_family_column_type(KX_SUMMARY_FILLS, 2) == KX_COLUMN_NUMBER); /* average_price */
    CHECK(kx_family_column_type(KX_SUMMARY_FILLS, 1) == KX_COLUMN_TEXT);
    CHECK(kx_family_column_type(KX_LOG_STATE, 4) == KX_COLUMN_COUNT); /* lost_records */
    CHECK(kx_family_column_count(0) == KX_E_UNKNOWN && kx_family_column_type(KX_ORDERS, -1) == KX_E_UNKNOWN);
    /* The two functions report an unknown family in the way their return types allow: NULL for a
       snapshot, KX_E_UNKNOWN for a counter. */
    CHECK(kx_engine_snapshot(g_engine, 0) == NULL && kx_engine_counter(g_engine, 99) == KX_E_UNKNOWN);
    tear_down();
}

/* A snapshot's texts stay as they were while the store moves on. */
static void a_snapshot_stays_valid_while_the_book_changes(void) {
    kx_call_info info = new_info();
    kx_action* order;
    kx_snapshot* before;
    const char* first_status;
    if (!set_up(1)) return;
    order = limit_order("0", "1", "4480.00");
    CHECK(kx_engine_call(g_engine, order, &info) == KX_ANSWERED && info.order_count == 1);
    CHECK(wait_for_status(info.orders[0], "1"));
    before = kx_engine_snapshot(g_engine, KX_ORDERS);
    /* The pointer leads into the snapshot and is not a copy. It is kept on purpose while the order
       changes, to show that neither the text nor its address is touched by later updates. */
    first_status = kx_snapshot_field(before, 0, "status");
    CHECK(sim_set_price("FUTA", "4480.00"));
    CHECK(wait_for_status(info.orders[0], "3"));
    /* The live book shows "3" by now, while the snapshot must still say "1", both through the
       pointer kept from before and when the field is read anew. */
    CHECK_STR(first_status, "1");
    CHECK_STR(kx_snapshot_field(before, 0, "status"), "1");
    /* The snapshot is freed only after the last use of first_status, whose text belongs to it. */
    kx_snapshot_free(before);
    kx_action_free(order);
    tear_down();
}

enum { POURED_ORDERS = 100 };

static void* pour_orders(void* unused) {
    /* One action is sent again and again, and each send must create an order of its own. The price
       of 4400.00 is below the last price, so none of them fills and all of them stay in the book
       with status "1". */
    kx_action* order = limit_order("0", "1", "4400.00");
    int i;
    (void)unused;
    for (i = 0; i < POURED_ORDERS; ++i) CHECK(kx_engine_send(g_engine, order) == KX_OK);
    kx_action_free(order);
    return NULL;
}

static void* query_account(void* unused) {
    kx_action* query = kx_action_create(KX_ACTION_QUERY_ACCOUNT);
    int i;
    (void)unused;
    CHECK(kx_action_set(query, "account", "DEMO001") == KX_OK);
    /* These blocking calls run while the other thread is sending, so their answers arrive mixed
       with the updates of the new orders and must still find their caller. */
    for (i = 0; i < 5; ++i) CHECK(kx_engine_call(g_engine, query, NULL) == KX_ANSWERED);
    kx_action_free(query);
    return NULL;
}

/* Host threads send, call and copy at once on one engine; every snapshot is whole. */
static void threads_share_one_engine(void) {
    pthread_t sender, caller;
    int rows = 0, tries;
    if (!set_up(1)) return;
    CHECK(pthread_create(&sender, NULL, pour_orders, NULL) == 0);
    CHECK(pthread_create(&caller, NULL, query_account, NULL) == 0);
    /* The loop ends when all the orders are seen, or after 1000 rounds with pauses of 5 ms, which
       is about 5 s. */
    for (tries = 0; tries < 1000 && rows < POURED_ORDERS; ++tries) {
        kx_snapshot* book = kx_engine_snapshot(g_engine, KX_ORDERS);
        int row;
        rows = kx_snapshot_rows(book);
        /* Whichever moment the copy catches, each row in it must be complete; a row taken while it
           was being filled in could show an empty status. */
        for (row = 0; row < rows; ++row) CHECK(strcmp(kx_snapshot_field(book, row, "status"), "1") == 0);
        kx_snapshot_free(book);
        if (rows < POURED_ORDERS) sleep_ms(5);
    }
    /* Both threads use g_engine, so they are joined before tear_down destroys it. */
    pthread_join(sender, NULL);
    pthread_join(caller, NULL);
    /* The exact number is required: fewer means that an order was lost, more that one was sent or
       booked twice. */
    CHECK(rows == POURED_ORDERS);
    tear_down();
}

static long monotonic_ms(void) {
    struct timespec now;
    /* The monotonic clock is not moved when the system time is set, so differences between two
       readings hold. As an example, 12 s and 345678901 ns give 12345 ms. */
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* The C calls end at the time limit to the millisecond, where the C++ Login
 * and DoBlockAction wait at least 3.5 s: an answer in 2 s comes too late. */
static void a_late_answer_misses_the_exact_limit(void) {
    kx_call_info info = new_info();
    kx_engine* late = kx_engine_create();
    kx_action* query = kx_action_create(KX_ACTION_QUERY_ACCOUNT);
    long start;
    if (!set_up(1)) return;
    CHECK(kx_action_set(query, "account", "DEMO001") == KX_OK);
    CHECK(kx_engine_set_time_limit(g_engine, 1000) == KX_OK);
    /* The reply is held back for 2000 ms against a limit of 1000 ms. It does arrive in the end,
       but after the call must have given up. */
    sim_delay(SIM_ITS, 2000);
    CHECK(kx_engine_call(g_engine, query, &info) == KX_NO_ANSWER);
    /* The window tells the possible endings apart: the limit at 1000 ms lies inside, while the
       late answer at 2000 ms and a wait of 3500 ms lie outside. The 10 ms below the limit allow
       for timer rounding. */
    CHECK(info.elapsed_ms >= 990 && info.elapsed_ms < 1900);

    /* The SSM is slowed down only now, after g_engine has logged in through set_up; set any
       earlier, the delay would have held up that login as well. */
    sim_delay(SIM_SSM, 2000);
    CHECK(kx_engine_start(late, KX_MODE_PLAIN) == KX_OK);
    CHECK(kx_engine_set_time_limit(late, 1000) == KX_OK);
    /* The login is timed from outside with the host's own clock, which shows when the call really
       came back and does not rest on the time that the library reports. */
    start = monotonic_ms();
    CHECK(log_in(late, "demo", "demo", &info) == KX_NO_ANSWER);
    CHECK(monotonic_ms() - start >= 990 && monotonic_ms() - start < 1900);
    sim_delay(SIM_SSM, 0);
    sim_delay(SIM_ITS, 0);
    kx_engine_destroy(late);
    kx_action_free(query);
    tear_down();
}

/* What a login on a helper thread needs and what it leaves behind. The result fields may be read
   only after the thread has been joined. */
struct login_call {
    kx_engine* engine;
    kx_call_info info;
    int outcome;
    long took_ms;
};

/* The signature is that of a thread function, but the cipher part of the case below calls it
   directly just to get the time taken. */
static void* log_in_timed(void* context) {
    struct login_call* call = context;
    long start = monotonic_ms();
    call->outcome = log_in(call->engine, "demo", "demo", &call->info);
    call->took_ms = monotonic_ms() - start;
    return NULL;
}

/* Logins that end before their limit, with a reason: an answer longer than
 * the engine reads as one message (a session reply's first fields, then a
 * line past 1 MiB), and a cipher session with a server whose certificate no
 * trusted authority signed. */
static void a_login_that_cannot_be_answered_ends_at_once_with_why(void) {
    struct login_call call;
    pthread_t caller;
    char other_ca[8192];
    if (!set_up(0)) return;
    call.engine = g_engine;
    call.info = new_info();
    /* A limit of 30 s with a bound of 10 s on the time taken shows that the login ended for its
       own reason and did not run into the limit. */
    CHECK(kx_engine_set_time_limit(g_engine, 30000) == KX_OK);
    sim_mute(SIM_SSM, 1); /* the login is taken, not answered */
    CHECK(pthread_create(&caller, NULL, log_in_timed, &call) == 0);
    /* The login request has to be in before the server is unmuted. Otherwise the simulator would
       answer it in the normal way and the bytes made up below would come too late. */
    CHECK(sim_wait_received(SIM_SSM, "login|", 10000));
    sim_mute(SIM_SSM, 0);
    /* The reply has no line end, so the bytes that follow still belong to the same message. The
       1200000 bytes then take it past 1 MiB, which is 1048576. */
    sim_send_raw(SIM_SSM, "session|0|SID9|13|demo|191|");
    sim_overlong(SIM_SSM, 1200000);
    pthread_join(caller, NULL);
    CHECK(call.outcome == KX_NO_ANSWER);
    CHECK(call.took_ms < 10000);
    CHECK(strstr(call.info.text, "longer than the engine reads as one message") != NULL);
    /* The plain simulator and its engine have to go first: the helper keeps one simulator at a
       time, and g_engine is given a new engine below. */
    tear_down();

    CHECK(sim_start_cipher(other_ca, sizeof other_ca));
    /* Another authority is trusted, not the one behind the server's certificate. So the trust list
       is not empty, and the session fails because the signer does not match. */
    CHECK(kx_cipher_trust_pem(other_ca) == KX_OK);
    g_engine = kx_engine_create();
    CHECK(kx_engine_start(g_engine, KX_MODE_CIPHER) == KX_OK);
    CHECK(kx_engine_set_time_limit(g_engine, 30000) == KX_OK);
    call.engine = g_engine;
    call.info = new_info();
    /* Nothing has to happen on the server while this login waits, so no second thread is needed. */
    log_in_timed(&call);
    CHECK(call.outcome == KX_OFFLINE);
    CHECK(call.took_ms < 10000);
    CHECK(strstr(call.info.text, "the cipher session with the SSM or ITS server failed") != NULL);
    CHECK(strcmp(call.info.text, kx_last_error()) == 0);
    /* The session failed before the login went out, so the server must not have seen the user name
       or the password. */
    CHECK(sim_received(SIM_SSM, "login|") == 0);
    tear_down();
}

enum { WAITING_CALLERS = 8 };

/* One blocked thread with what it uses and what it reports. The flag is atomic because the main
   thread polls it while the caller runs; outcome and refusal are plain, as they are read after the
   join at the earliest. */
struct waiting_caller {
    kx_engine* engine;
    kx_action* query;
    pthread_t thread;
    atomic_int entered;
    int outcome;
    int refusal;
};

static void* call_and_wait(void* context) {
    struct waiting_caller* caller = (struct waiting_caller*)context;
    kx_call_info info = new_info();
    /* The flag can only be set before the call and not from within it, so it says that the thread
       is about to enter. The pause of 300 ms in the main thread covers the step from there into
       the call. */
    atomic_store(&caller->entered, 1);
    caller->outcome = kx_engine_call(caller->engine, caller->query, &info);
    caller->refusal = info.refusal;
    return NULL;
}

/* Destroyed while one call waits for its answer and the rest for their turn:
 * every call ends as stopped, at once, and none touches the freed engine
 * (run under ASan). */
static void destroy_ends_every_waiting_call_as_stopped(void) {
    struct waiting_caller callers[WAITING_CALLERS];
    kx_action* query;
    struct timespec before, after;
    long waited_ms;
    int i;
    if (!set_up(1)) return;
    query = kx_action_create(KX_ACTION_QUERY_ACCOUNT);
    CHECK(kx_action_set(query, "account", "DEMO001") == KX_OK);
    /* The limit is far longer than the case should take, so a call that ends early must have been
       ended by the destroy. */
    CHECK(kx_engine_set_time_limit(g_engine, 30000) == KX_OK);
    /* With the server muted, the first query stays unanswered and keeps its turn, and the other
       callers queue up behind it. */
    sim_mute(SIM_ITS, 1);
    for (i = 0; i < WAITING_CALLERS; ++i) {
        callers[i].engine = g_engine;
        callers[i].query = query;
        atomic_init(&callers[i].entered, 0);
        callers[i].outcome = -1;
        CHECK(pthread_create(&callers[i].thread, NULL, call_and_wait, &callers[i]) == 0);
    }
    /* One request at the server proves that one call is past the queue and waits for its answer.
       Together with the flags this gives the two kinds of waiting that the destroy has to end. */
    CHECK(sim_wait_received(SIM_ITS, "ITS|queryaccount|", 5000));
    for (i = 0; i < WAITING_CALLERS; ++i)
        while (!atomic_load(&callers[i].entered)) sleep_ms(1);
    sleep_ms(300); /* every caller is inside its call by now */
    clock_gettime(CLOCK_MONOTONIC, &before);
    kx_engine_destroy(g_engine);
    /* The handle is dead now. tear_down destroys whatever g_engine holds, so the old value must
       not stay in it. */
    g_engine = NULL;
    clock_gettime(CLOCK_MONOTONIC, &after);
    /* The threads are joined after the destroy, so they come back from their calls while the
       engine is already gone; this is where an access to freed memory would show. */
    for (i = 0; i < WAITING_CALLERS; ++i) {
        pthread_join(callers[i].thread, NULL);
        if (callers[i].outcome != KX_STOPPED) {
            ++g_failures;
            fprintf(stderr, "caller %d: outcome %s, expected stopped\n", i, kx_outcome_name(callers[i].outcome));
        }
    }
    /* The nanosecond part may be negative and still gives the right sum: from 2.9 s to 3.1 s it is
       1000 - 800 = 200 ms. */
    waited_ms = (after.tv_sec - before.tv_sec) * 1000L + (after.tv_nsec - before.tv_nsec) / 1000000L;
    CHECK(waited_ms < 15000); /* far below the calls' limit: the destroy did not wait them out */
    CHECK(sim_received(SIM_ITS, "ITS|queryaccount|") == 1); /* the queued calls sent nothing */
    kx_action_free(query);
    tear_down();
}

/* Handles that are not live are refused, not followed: a destroyed engine
 * (destroyed twice, too) and a pointer that never was one; an action and a
 * snapshot after their free, while their memory is not reused (not under
 * AddressSanitizer or ThreadSanitizer, which rightly stop any read of freed
 * memory). */
static void handles_that_are_not_live_are_refused(void) {
    kx_call_info info = new_info();
    kx_engine* gone = kx_engine_create();
    kx_action* query = kx_action_create(KX_ACTION_QUERY_ACCOUNT);
    int not_an_engine = 0;
    /* This is a readable address that no create function ever returned, so the handle has to be
       recognised as unknown and not just as a bad address. */
    kx_engine* foreign = (kx_engine*)(void*)&not_an_engine;
    CHECK(kx_engine_start(gone, KX_MODE_PLAIN) == KX_OK);
    kx_engine_destroy(gone);
    CHECK(kx_engine_start(gone, KX_MODE_PLAIN) == KX_E_BAD_HANDLE);
    CHECK(strstr(kx_last_error(), "not a live engine") != NULL);
    /* A call has no KX_E_ values, so a dead handle comes back as KX_REFUSED, and the info is
       filled with the explanation all the same. */
    CHECK(kx_engine_call(gone, query, &info) == KX_REFUSED);
    CHECK(strstr(info.text, "not a live engine") != NULL);
    CHECK(kx_engine_snapshot(gone, KX_ORDERS) == NULL);
    CHECK(kx_engine_send(foreign, query) == KX_E_BAD_HANDLE);
    CHECK(kx_engine_server_status(foreign, KX_SERVER_SSM) == KX_E_BAD_HANDLE);
    CHECK(kx_engine_set_event_hook(foreign, NULL, NULL) == KX_E_BAD_HANDLE);
    kx_engine_destroy(gone); /* ignored, with the reason */
    CHECK(strstr(kx_last_error(), "not a live engine") != NULL);
    CHECK_STR(kx_result_name(KX_E_BAD_HANDLE), "bad handle");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    {
        kx_action* freed = kx_action_create(KX_ACTION_QUERY_ACCOUNT);
        kx_snapshot* empty;
        /* The idle engine is created before the free below. Created after it, it could be given
           the same memory, and the freed handle would then point at something live. */
        kx_engine* idle = kx_engine_create();
        kx_action_free(freed);
        CHECK(kx_action_set(freed, "account", "DEMO001") == KX_E_BAD_HANDLE);
        CHECK(kx_action_type_of(freed) == KX_E_BAD_HANDLE);
        kx_action_free(freed); /* ignored */
        empty = kx_engine_snapshot(idle, KX_ORDERS);
        /* An engine that was never started still gives a snapshot of its orders, without rows, and
           not NULL. It has to be freed like any other. */
        CHECK(empty != NULL);
        kx_snapshot_free(empty);
        CHECK(kx_snapshot_rows(empty) == KX_E_BAD_HANDLE);
        kx_snapshot_free(empty); /* ignored */
        kx_engine_destroy(idle);
    }
#endif
    kx_action_free(query);
}

/* A thread function takes a single pointer, so the query and the place for its results travel
   together. The same struct serves for several calls, and each one overwrites the results. */
struct paged_call {
    kx_action* query;
    kx_call_info info;
    int outcome;
};

static void* call_paged(void* arg) {
    struct paged_call* call = (struct paged_call*)arg;
    call->outcome = kx_engine_call(g_engine, call->query, &call->info);
    return NULL;
}

/* The history query with the server's answer as given: its request is
 * awaited with the server muted, then the pages go out. */
static int history_answered_by(const char* pages, struct paged_call* call) {
    pthread_t caller;
    /* The simulator keeps its record between calls, so a second run already finds the request of
       the first. The wait is therefore for a change in the count and not for a first line. */
    int before = sim_received(SIM_ITS, "ITS|history");
    call->info = new_info();
    sim_mute(SIM_ITS, 1);
    CHECK(pthread_create(&caller, NULL, call_paged, call) == 0);
    while (sim_received(SIM_ITS, "ITS|history") == before) sleep_ms(5);
    /* The request was recorded while the server was muted and so stays unanswered. Unmuting it now
       does not bring up an answer of the simulator's own, and the pages given are the only ones
       the call sees. */
    sim_mute(SIM_ITS, 0);
    sim_send(SIM_ITS, pages);
    pthread_join(caller, NULL);
    return call->outcome;
}

/* A paged query ends with its last page; without it the call says how much came. */
static void a_paged_query_is_complete_or_says_it_is_not(void) {
    struct paged_call call;
    kx_snapshot* history;
    if (!set_up(1)) return;
    call.query = kx_action_create(KX_ACTION_QUERY_HISTORY);
    CHECK(kx_action_set(call.query, "account", "DEMO001") == KX_OK);
    /* The first call below never gets its second page, so a short limit keeps the wait for it
       short. */
    CHECK(kx_engine_set_time_limit(g_engine, 600) == KX_OK);

    /* The field "1/2" marks the first of two pages. The second never comes, and the text has to
       tell how far the answer got: "1 of 2 rows". */
    CHECK(history_answered_by("history|1/2|0|FUTA|6|7001|5|3|\r\n", &call) == KX_PARTIAL);
    CHECK_STR(call.info.text, "1 of 2 rows");
    CHECK_STR(kx_outcome_name(KX_PARTIAL), "partial");

    CHECK(history_answered_by("history|1/2|0|FUTA|6|7001|5|3|\r\nhistory|2/2|0|FUTA|6|7002|5|4|\r\n", &call) ==
          KX_ANSWERED);
    history = kx_engine_snapshot(g_engine, KX_HISTORY);
    /* The row kept from the incomplete answer must not be added to the new ones: the snapshot
       shows 2 rows, not 3. */
    CHECK(kx_snapshot_rows(history) == 2);
    kx_snapshot_free(history);
    kx_action_free(call.query);
    tear_down();
}

/* The simulated broker's limits reach a C host as any rejection: the call's outcome with the
 * code and text, the rejected order's row, and no order in the book. DEMO001 holds 2 FUTA. */
static void a_broker_limit_rejects_the_order(void) {
    /* Each quantity is chosen to pass one limit: 6 lots are over 5, and 2 lots held plus 2 ordered
       make 4, over 3. For the credit check, 465972.00 for 26 lots is 17922.00 a lot, so 25 lots
       would cost 448050.00 and stay below 464000.00. */
    static const struct {
        const char* command;
        const char* quantity;
        const char* code;
        const char* text;
    } limits[] = {
        {"max-order 5", "6", "148", "order of 6 lots exceeds the maximum order size of 5"},
        {"position-limit FUTA 3", "2", "149", "position in FUTA would reach 4 lots, past the limit of 3"},
        {"credit-check on", "26", "147", "order cost 465972.00 exceeds the trading limit 464000.00"},
    };
    size_t i;
    if (!set_up(1)) return;
    for (i = 0; i < sizeof limits / sizeof limits[0]; ++i) {
        kx_call_info info = new_info();
        kx_action* order = limit_order("0", limits[i].quantity, "4480.00");
        kx_snapshot* rejected;
        kx_snapshot* book;
        CHECK(sim_control(limits[i].command));
        CHECK(kx_engine_call(g_engine, order, &info) == KX_REJECTED);
        CHECK_STR(info.code, limits[i].code);
        CHECK_STR(info.text, limits[i].text);
        CHECK(info.order_count == 0);
        rejected = kx_engine_snapshot(g_engine, KX_REJECTED_ORDER);
        /* The family holds the latest rejection only: in the second and third round there is still
           one row, not one for each rejected order so far. */
        CHECK(kx_snapshot_rows(rejected) == 1);
        CHECK_STR(kx_snapshot_field(rejected, 0, "status"), "6");
        /* The code is also kept in the order's row, so a host that reads only the snapshot learns
           the reason as well. */
        CHECK_STR(kx_snapshot_field(rejected, 0, "tag39"), limits[i].code);
        kx_snapshot_free(rejected);
        book = kx_engine_snapshot(g_engine, KX_ORDERS);
        CHECK(kx_snapshot_rows(book) == 0);
        kx_snapshot_free(book);
        /* Every limit is lifted before the next round. Otherwise the 26 lots meant for the credit
           check would already exceed the maximum order size of 5 and be rejected with the wrong
           code. */
        CHECK(sim_control("max-order 0") && sim_control("position-limit FUTA 0") && sim_control("credit-check off"));
        kx_action_free(order);
    }
    tear_down();
}

/* The short names are what a caller gives on the command line, and cases run in the order of this
   table. A case function that is not entered here does not run, even when no name is given. */
static const struct test_case kCases[] = {
    {"version", version_matches_the_header},
    {"login", login_gives_the_session_and_a_wrong_password_the_servers_refusal},
    {"fill", a_limit_order_answers_with_its_number_and_fills_when_the_price_reaches_it},
    {"change_cancel", a_change_and_a_cancel_reach_the_order},
    {"outcomes", every_outcome_kind_of_a_blocking_call},
    {"sent_group", a_sent_group_order_goes_out_as_one_group},
    {"short_info", a_shorter_call_info_is_written_only_as_far_as_its_size},
    {"cut_info", a_size_inside_a_field_leaves_that_field_alone},
    {"login_sizes", a_login_of_any_size_from_the_first_layout_up_logs_in},
    {"bad_values", bad_fields_and_values_are_refused_as_they_are_set},
    {"missing_fields", an_order_lacking_what_it_needs_is_refused_unsent},
    {"fields", fields_read_back_and_are_listed_by_type},
    {"families", every_family_snapshots_with_named_columns},
    {"snapshot_lifetime", a_snapshot_stays_valid_while_the_book_changes},
    {"threads", threads_share_one_engine},
    {"late_answer", a_late_answer_misses_the_exact_limit},
    {"login_ends_at_once", a_login_that_cannot_be_answered_ends_at_once_with_why},
    {"destroy_waiting", destroy_ends_every_waiting_call_as_stopped},
    {"bad_handles", handles_that_are_not_live_are_refused},
    {"paged", a_paged_query_is_complete_or_says_it_is_not},
    {"broker_limits", a_broker_limit_rejects_the_order},
};

/* The exit status is 0 when all the cases that ran passed, 1 when a check failed and 2 when no
   name matched a case. */
int main(int argc, char** argv) { return run_cases(kCases, sizeof kCases / sizeof kCases[0], argc, argv); }
