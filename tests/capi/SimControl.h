#ifndef KESTRIX_TESTS_CAPI_SIM_CONTROL_H
#define KESTRIX_TESTS_CAPI_SIM_CONTROL_H

/* The in-process simulator as a C test program drives it: one simulator at a
 * time, started on free loopback ports. Servers: 0 SSM, 1 ITS, 2 curr. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the simulator runs on free ports, 0 otherwise. */
int sim_start(void);
void sim_stop(void);
int sim_port(int server);
/* 1 when the price was taken. */
int sim_set_price(const char* contract, const char* price);
/* Requests are recorded but neither answered nor followed by pushes. */
void sim_mute(int server, int muted);
/* Holds every reply and push of the server back for ms (0: none). */
void sim_delay(int server, int ms);
/* Closes every client connection of the server, as the server would. */
void sim_close_connections(int server);
/* How many request lines the server received that start with prefix. */
int sim_received(int server, const char* prefix);
/* The index-th (from 0) received line that starts with prefix, copied into
 * out and cut to size: 1, or 0 when there is no such line. */
int sim_received_line(int server, const char* prefix, int index, char* out, size_t size);
/* The broker fills lots (0: all that is left) of a live order, or cancels it: 1 when done. */
int sim_fill(const char* order_no, int lots);
int sim_cancel(const char* order_no);
/* A fresh simulator on the same ports, without the old one's orders (a server that lost its state). */
int sim_restart_fresh(void);
/* Messages as the server sends them (each ended by CR LF), to every connection of the server. */
void sim_send(int server, const char* messages);
/* Bytes as they are on the wire, to every connection of the server. */
void sim_send_raw(int server, const char* bytes);
/* An update line of bytes bytes in all (CR LF included), to every connection of the server. */
void sim_overlong(int server, size_t bytes);
/* As sim_start, in cipher mode with a certificate of a throwaway authority that nothing trusts;
 * other_ca_pem gets another authority's certificate (NUL-terminated, cut to size). */
int sim_start_cipher(char* other_ca_pem, size_t size);
/* 1 when such a line arrives within timeout_ms. */
int sim_wait_received(int server, const char* prefix, int timeout_ms);
/* Runs one control-port command ("max-order 5"): 1 when it answered "ok ...". */
int sim_control(const char* command);

#ifdef __cplusplus
}
#endif

#endif
