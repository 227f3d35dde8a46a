// A host program in a few lines: check the library is the one the headers
// are for, construct an engine, read its state, destroy it.
#include <kestrix/Kestrix.h>

#include <cstdio>

int main() {
    if (KxVersionNumber() != KESTRIX_VERSION_NUMBER) {
        std::printf("headers %s, library %s\n", KESTRIX_VERSION_STRING, KxVersion());
        return 1;
    }
    CKestrix engine;
    USER_QX_DATA::order book;
    std::printf("kestrix %s: ssm status %d, its status %d, orders %d\n", KxVersion(), engine.GetSSMStatu(),
                engine.GetITSStatu(), engine.GetOrder(book));
    return 0;
}
