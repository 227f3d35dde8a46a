#pragma once

#include <string>
#include <vector>

class CKestrix;

// What the host sees of an engine, family by family, copied as the C
// interface's snapshots copy it (the columns and names the Python package's
// record classes are made from). The log state is left out: it is the
// replaying process's own.

struct KxCFamily;

// The families reported: every family of the C interface's table but the log
// state, in the order of their codes; each is keyed by its name.
const std::vector<const KxCFamily*>& ReportFamilies();

// One row per line under each family that has rows ("orders (7):", then
// "  column=value ..." with empty values left out; a family's one row with no
// value, or the errors row of code 0, is no row), then the change counters.
std::string StateText(CKestrix& engine);

// The families as JSON members (no braces around them): "data_id": N,
// "families": {"orders": {"family": 1, "counter": N, "rows": [{"column":
// "value", ...}, ...]}, ...}.
std::string StateJsonMembers(CKestrix& engine);

// The rows of a family as "column=value" texts (empty values left out).
std::vector<std::string> FamilyRowTexts(CKestrix& engine, int family);

// The order numbered orderNo as the book holds it now: as a "column=value"
// text, and as a JSON object; both "" when the book has no such order.
struct OrderRow {
    std::string text;
    std::string json;
};
OrderRow FindOrderRow(CKestrix& engine, const std::string& orderNo);
