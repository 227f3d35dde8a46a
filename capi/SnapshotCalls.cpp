/*
 * Gives a host a record family as a table of text. kx_engine_snapshot copies the family into a
 * kx_snapshot that the host owns until kx_snapshot_free; the readers work on that copy and do not
 * go back to the engine. They check the handle before their other arguments, and a failure records
 * a reason and returns null or an error code. The family calls need no snapshot and describe
 * columns from the family table.
 */
#include <algorithm>
#include <cstring>

#include "capi/FamilyTable.h"
#include "capi/LastError.h"

namespace {

// Cells lie in one flat list, row after row, so 12 cells under 4 columns make 3 rows; the empty
// test prevents a division by zero.
int RowCount(const kx_snapshot& snapshot) {
    return snapshot.columns.empty() ? 0 : static_cast<int>(snapshot.cells.size() / snapshot.columns.size());
}

int ColumnCount(const kx_snapshot& snapshot) { return static_cast<int>(snapshot.columns.size()); }

// Column index of a family; null (with the reason) when there is none.
const KxCColumn* KxCFindColumn(int family, int index) {
    const KxCFamily* row = KxCFindFamily(family);
    if (row == nullptr || index < 0 || static_cast<size_t>(index) >= row->columnCount) {
        KxCFail(KX_E_UNKNOWN, "no such record family or column");
        return nullptr;
    }
    return &row->columns[index];
}

}  // namespace

extern "C" {

KX_C_API kx_snapshot* KX_CALL kx_engine_snapshot(kx_engine* engine, int family) {
    return KxCGuard<kx_snapshot*>(nullptr, [&]() -> kx_snapshot* {
        // Lives until the lambda ends, so it spans the copy below.
        const KxCEngineUse use(engine);
        if (!use) {
            use.Fail();
            return nullptr;
        }
        const KxCFamily* row = KxCFindFamily(family);
        if (row == nullptr) {
            KxCFail(KX_E_UNKNOWN, "no such record family");
            return nullptr;
        }
        // The unique_ptr frees a partly filled snapshot if the copy throws; release then passes
        // ownership to the host.
        auto snapshot = std::make_unique<kx_snapshot>();
        KxCCopyFamily(*row, engine->engine, *snapshot);
        return snapshot.release();
    });
}

KX_C_API void KX_CALL kx_snapshot_free(kx_snapshot* snapshot) {
    if (!KxCLive(snapshot)) {
        // Null is accepted silently; any other handle that is not live goes through KxCNotLive.
        if (snapshot != nullptr) KxCNotLive(snapshot, "snapshot");  // freed twice: ignored
        return;
    }
    delete snapshot;
}

KX_C_API int KX_CALL kx_snapshot_id(const kx_snapshot* snapshot) {
    return KxCLive(snapshot) ? snapshot->id : KxCNotLive(snapshot, "snapshot");
}

KX_C_API int KX_CALL kx_snapshot_rows(const kx_snapshot* snapshot) {
    return KxCLive(snapshot) ? RowCount(*snapshot) : KxCNotLive(snapshot, "snapshot");
}

KX_C_API int KX_CALL kx_snapshot_columns(const kx_snapshot* snapshot) {
    return KxCLive(snapshot) ? ColumnCount(*snapshot) : KxCNotLive(snapshot, "snapshot");
}

KX_C_API const char* KX_CALL kx_snapshot_column_name(const kx_snapshot* snapshot, int column) {
    if (!KxCLive(snapshot)) {
        KxCNotLive(snapshot, "snapshot");
        return nullptr;
    }
    if (column < 0 || column >= ColumnCount(*snapshot)) {
        KxCFail(KX_E_ARGUMENT, "null snapshot or column out of range");
        return nullptr;
    }
    return snapshot->columns[static_cast<size_t>(column)];
}

KX_C_API int KX_CALL kx_snapshot_column_index(const kx_snapshot* snapshot, const char* name) {
    if (!KxCLive(snapshot)) return KxCNotLive(snapshot, "snapshot");
    if (name == nullptr) return KxCFail(KX_E_ARGUMENT, "null column name");
    for (int i = 0; i < ColumnCount(*snapshot); ++i)
        if (std::strcmp(snapshot->columns[static_cast<size_t>(i)], name) == 0) return i;
    return KxCFail(KX_E_UNKNOWN, "no such column:", name);
}

KX_C_API const char* KX_CALL kx_snapshot_value(const kx_snapshot* snapshot, int row, int column) {
    if (!KxCLive(snapshot)) {
        KxCNotLive(snapshot, "snapshot");
        return nullptr;
    }
    // With no rows or no columns every index fails here, so the cell lookup below stays in bounds.
    if (row < 0 || row >= RowCount(*snapshot) || column < 0 || column >= ColumnCount(*snapshot)) {
        KxCFail(KX_E_ARGUMENT, "null snapshot, or row or column out of range");
        return nullptr;
    }
    // Row 2, column 1 of a 4-column snapshot is cell 2 * 4 + 1 = 9. The text belongs to that cell,
    // so the pointer must not be used once the snapshot is freed.
    return snapshot->cells[static_cast<size_t>(row) * snapshot->columns.size() + static_cast<size_t>(column)]
        .GetString();
}

KX_C_API int KX_CALL kx_snapshot_row(const kx_snapshot* snapshot, int row, const char** values, int count) {
    if (!KxCLive(snapshot)) return KxCNotLive(snapshot, "snapshot");
    if (values == nullptr || count < 0 || row < 0 || row >= RowCount(*snapshot))
        return KxCFail(KX_E_ARGUMENT, "null snapshot or values, or row out of range");
    // The smaller of the two counts: with 4 columns, a count of 10 fills 4 entries and leaves the
    // rest untouched, and a count of 2 fills 2.
    const int written = std::min(count, ColumnCount(*snapshot));
    const CString* cells = &snapshot->cells[static_cast<size_t>(row) * snapshot->columns.size()];
    for (int i = 0; i < written; ++i) values[i] = cells[i].GetString();
    return written;
}

KX_C_API const char* KX_CALL kx_snapshot_field(const kx_snapshot* snapshot, int row, const char* name) {
    // The test below relies on failure codes being negative. For an unknown name the lookup has
    // already recorded the reason, so null is returned without another.
    const int column = kx_snapshot_column_index(snapshot, name);
    return column >= 0 ? kx_snapshot_value(snapshot, row, column) : nullptr;
}

KX_C_API int KX_CALL kx_family_column_count(int family) {
    const KxCFamily* row = KxCFindFamily(family);
    return row != nullptr ? static_cast<int>(row->columnCount) : KxCFail(KX_E_UNKNOWN, "no such record family");
}

KX_C_API const char* KX_CALL kx_family_column_name(int family, int index) {
    const KxCColumn* column = KxCFindColumn(family, index);
    return column != nullptr ? column->name : nullptr;
}

KX_C_API int KX_CALL kx_family_column_type(int family, int index) {
    const KxCColumn* column = KxCFindColumn(family, index);
    // KxCFindColumn has already recorded the reason, so only the code is returned.
    return column != nullptr ? column->type : static_cast<int>(KX_E_UNKNOWN);
}

KX_C_API int KX_CALL kx_engine_counter(kx_engine* engine, int family) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    const KxCFamily* row = KxCFindFamily(family);
    if (row == nullptr) return KxCFail(KX_E_UNKNOWN, "no such record family");
    // Any exception returns KX_E_FAILED, even bad_alloc, whose recorded reason is "out of memory".
    return KxCGuard(KX_E_FAILED, [&] { return row->counter(engine->engine); });
}

}  // extern "C"
