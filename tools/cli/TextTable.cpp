/*
 * Collects rows of text and renders them aligned, first finding the widest cell of each column,
 * title included, and then padding the others to it.
 */
#include "tools/cli/TextTable.h"

#include <algorithm>

void TextTable::AddRow(std::vector<std::string> cells) {
    // Cuts surplus cells as well as adding missing ones; Render relies on every row having exactly
    // one cell per column.
    cells.resize(m_columns.size());
    m_rows.push_back(std::move(cells));
}

std::string TextTable::Render() const {
    std::vector<size_t> widths;
    for (const Column& column : m_columns) widths.push_back(column.title.size());
    for (const auto& row : m_rows)
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());

    std::string out;
    auto line = [&](auto cellAt) {
        std::string text;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const std::string& cell = cellAt(i);
            // In a column 5 wide, "42" gets 3 spaces, put before it when the column is numeric.
            std::string pad(widths[i] - cell.size(), ' ');
            if (i > 0) text += "  ";
            text += m_columns[i].number ? pad + cell : cell + pad;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    };
    line([&](size_t i) -> const std::string& { return m_columns[i].title; });
    std::vector<std::string> rules;
    for (size_t width : widths) rules.emplace_back(width, '-');
    line([&](size_t i) -> const std::string& { return rules[i]; });
    for (const auto& row : m_rows) line([&](size_t i) -> const std::string& { return row[i]; });
    return out;
}
