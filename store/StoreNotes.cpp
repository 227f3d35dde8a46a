/*
 * Keeps one listener per thread; a thread that set none gets null.
 */
#include "store/StoreNotes.h"

namespace {

thread_local IStoreNotes* t_notes = nullptr;

}  // namespace

void KxSetStoreNotes(IStoreNotes* notes) { t_notes = notes; }

IStoreNotes* KxStoreNotes() { return t_notes; }
