// A host program in ten lines: construct an engine, read its state, destroy it.
#include <kestrix/Kestrix.h>

#include <cstdio>

int main() {
    CKestrix engine;
    USER_QX_DATA::order book;
    std::printf("ssm status %d, its status %d, orders %d\n", engine.GetSSMStatu(), engine.GetITSStatu(),
                engine.GetOrder(book));
    return 0;
}
