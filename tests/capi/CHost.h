#ifndef KESTRIX_TESTS_CAPI_C_HOST_H
#define KESTRIX_TESTS_CAPI_C_HOST_H

/* What the C host test programs share: checks that count failures, the
 * simulator and one engine logged in to it, and the runner of named cases. */

#include <kestrix/kestrix_c.h>

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "SimControl.h"

enum { SIM_SSM = 0, SIM_ITS = 1 };

extern int g_failures;
/* The engine of set_up(), freed by tear_down(). */
extern kx_engine* g_engine;

#define CHECK(cond)                                                                         \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            ++g_failures;                                                                   \
            fprintf(stderr, "%s:%d: check failed: %s (last error: %s)\n", __FILE__, __LINE__, \
                    #cond, kx_last_error());                                                \
        }                                                                                   \
    } while (0)

#define CHECK_STR(actual, expected)                                                               \
    do {                                                                                          \
        const char* a_ = (actual);                                                                \
        if (a_ == NULL || strcmp(a_, (expected)) != 0) {                                          \
            ++g_failures;                                                                         \
            fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, #actual, \
                    a_ ? a_ : "(null)", (expected));                                              \
        }                                                                                         \
    } while (0)

void sleep_ms(int ms);
kx_call_info new_info(void);
int log_in(kx_engine* engine, const char* user, const char* password, kx_call_info* info);
/* Starts the simulator and g_engine (logged in as demo when logged_in): 0,
 * counted as a failure and torn down again, when any step fails. */
int set_up(int logged_in);
void tear_down(void);
kx_action* limit_order(const char* side, const char* quantity, const char* price);
/* The value of column in the row of the order book whose order_no is order_no, or "". */
void order_field(const char* order_no, const char* column, char* out, size_t size);
/* Polls the order book until order_no shows status, for up to 5 s. */
int wait_for_status(const char* order_no, const char* status);

struct test_case {
    const char* name;
    void (*run)(void);
};

/* Runs the cases argv names (every case when it names none): the exit status. */
int run_cases(const struct test_case* cases, size_t count, int argc, char** argv);

#endif
