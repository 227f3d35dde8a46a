/*
 * Reports what an engine holds, as text for reading or as JSON members, through the family tables
 * of the C interface. Take copies one family into a Snapshot, and the row functions turn its cells
 * into text or JSON, so column names come from the tables and not from here. Each family is copied
 * on its own when its turn comes, so the engine should be at rest if the families are to agree
 * with each other. FindOrderRow uses the same path to pick out a single order.
 */
#include "tools/replay/StateReport.h"

#include <memory>
#include <string_view>

#include "kestrix/Kestrix.h"

#include "capi/FamilyTable.h"
#include "tools/logrecords/LogRecord.h"

namespace {

// A family's cells with its column names; null for a family the C interface
// does not know.
struct Snapshot {
    const KxCFamily* family = nullptr;
    std::unique_ptr<kx_snapshot> cells = std::make_unique<kx_snapshot>();  // a handle is not copied or moved
    explicit operator bool() const { return family != nullptr; }
    int Rows() const {
        // The cells lie in one flat list, row after row: 12 cells under 4 columns make 3 rows. A
        // family not copied has no columns, and the test avoids dividing by zero.
        return cells->columns.empty() ? 0 : static_cast<int>(cells->cells.size() / cells->columns.size());
    }
    int Columns() const { return static_cast<int>(cells->columns.size()); }
    const char* Name(int column) const { return cells->columns[static_cast<size_t>(column)]; }
    const char* Value(int row, int column) const {
        // With 4 columns, row 2 and column 1 give cell 9. Nothing is checked here, so callers stay
        // below Rows() and Columns(); the pointer is into the cell and must not outlive the
        // snapshot.
        return cells->cells[static_cast<size_t>(row) * cells->columns.size() + static_cast<size_t>(column)].GetString();
    }
};

Snapshot Take(CKestrix& engine, int code) {
    Snapshot snapshot;
    snapshot.family = KxCFindFamily(code);
    // An unknown code returns with no cells, so Rows() is 0 and a loop over the rows does nothing
    // even without testing the snapshot.
    if (snapshot.family == nullptr) return snapshot;
    KxCCopyFamily(*snapshot.family, engine, *snapshot.cells);
    return snapshot;
}

std::string RowText(const Snapshot& snapshot, int row) {
    std::string text;
    for (int column = 0; column < snapshot.Columns(); ++column) {
        const char* value = snapshot.Value(row, column);
        // Empty values are left out, so a row with nothing in it becomes an empty text, which
        // NeverFilled relies on.
        if (value == nullptr || *value == '\0') continue;
        if (!text.empty()) text += ' ';
        text += snapshot.Name(column);
        text += '=';
        text += value;
    }
    return text;
}

std::string RowJson(const Snapshot& snapshot, int row) {
    std::string json = "{";
    for (int column = 0; column < snapshot.Columns(); ++column) {
        const char* value = snapshot.Value(row, column);
        // Unlike the text form, every column is kept and a null value becomes an empty string, so
        // all rows of a family have the same members.
        json += std::string(column == 0 ? "" : ",") + JsonQuoted(snapshot.Name(column)) + ":" +
                JsonQuoted(value != nullptr ? value : "");
    }
    return json + "}";
}

// A one-row family whose every value is empty was never filled; nor was the
// errors row of error code 0 (no server error yet).
bool NeverFilled(int family, const std::vector<std::string>& rows) {
    if (rows.empty()) return true;
    return rows.size() == 1 && (rows[0].empty() || (family == KX_ERRORS && rows[0] == "code=0"));
}

}  // namespace

const std::vector<const KxCFamily*>& ReportFamilies() {
    static const std::vector<const KxCFamily*> families = [] {
        std::vector<const KxCFamily*> list;
        for (const KxCFamily& family : KxCFamilies())
            if (family.family != KX_LOG_STATE) list.push_back(&family);
        return list;
    }();
    return families;
}

std::vector<std::string> FamilyRowTexts(CKestrix& engine, int family) {
    std::vector<std::string> rows;
    Snapshot snapshot = Take(engine, family);
    if (!snapshot) return rows;
    for (int row = 0; row < snapshot.Rows(); ++row) rows.push_back(RowText(snapshot, row));
    return rows;
}

std::string StateText(CKestrix& engine) {
    std::string text;
    std::string counters;
    for (const KxCFamily* family : ReportFamilies()) {
        // The counter is added before the skip below, so a family that was never filled still
        // shows in the last line.
        counters += std::string(counters.empty() ? "" : " ") + family->name + "=" +
                    std::to_string(family->counter(engine));
        std::vector<std::string> rows = FamilyRowTexts(engine, family->family);
        if (NeverFilled(family->family, rows)) continue;
        text += std::string(family->name) + " (" + std::to_string(rows.size()) + "):\n";
        for (const std::string& row : rows) text += "  " + row + "\n";
    }
    return text + "counters: data_id=" + std::to_string(engine.GetDataId()) + " " + counters + "\n";
}

std::string StateJsonMembers(CKestrix& engine) {
    std::string json = "\"data_id\":" + std::to_string(engine.GetDataId()) + ",\"families\":{";
    bool firstFamily = true;
    for (const KxCFamily* family : ReportFamilies()) {
        Snapshot snapshot = Take(engine, family->family);
        // Families without content are not skipped here: each appears with its counter and
        // possibly an empty "rows", so a reader can count on its name.
        json += std::string(firstFamily ? "" : ",") + JsonQuoted(family->name) + ":{\"family\":" +
                std::to_string(family->family) + ",\"counter\":" + std::to_string(family->counter(engine)) +
                ",\"rows\":[";
        firstFamily = false;
        const int rows = snapshot.Rows();
        for (int row = 0; row < rows; ++row) json += (row == 0 ? "" : ",") + RowJson(snapshot, row);
        json += "]}";
    }
    return json + "}";
}

OrderRow FindOrderRow(CKestrix& engine, const std::string& orderNo) {
    Snapshot snapshot = Take(engine, KX_ORDERS);
    if (!snapshot) return {};
    int column = -1;
    // The column is found by name, so its place in the family may change; without it column stays
    // -1 and no row is searched.
    for (int i = 0; i < snapshot.Columns(); ++i)
        if (std::string_view(snapshot.Name(i)) == "order_no") column = i;
    for (int row = 0; column >= 0 && row < snapshot.Rows(); ++row) {
        const char* value = snapshot.Value(row, column);
        // The first match wins and is returned as strings, since the snapshot ends with this call.
        // For a number that is not empty the row's text has at least order_no in it, so Follow can
        // read an empty text as not found.
        if (value != nullptr && orderNo == value) return {RowText(snapshot, row), RowJson(snapshot, row)};
    }
    return {};
}
