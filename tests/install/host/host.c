/* A C host in a few lines: the library's version and an engine made and
   destroyed through the C interface. */
#include <kestrix/kestrix_c.h>

#include <stdio.h>

int main(void) {
    kx_engine* engine = kx_engine_create();
    if (engine == NULL) return 1;
    printf("kestrix %s from C: ssm status %d\n", kx_version(), kx_engine_server_status(engine, 1));
    kx_engine_destroy(engine);
    return 0;
}
