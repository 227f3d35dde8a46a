#pragma once

#include <string>
#include <vector>

// A table printed with its columns aligned: text columns to the left,
// number columns to the right.
class TextTable {
public:
    struct Column {
        std::string title;
        bool number = false;
    };

    explicit TextTable(std::vector<Column> columns) : m_columns(std::move(columns)) {}

    // A row with fewer cells than columns is padded with empty cells.
    void AddRow(std::vector<std::string> cells);
    size_t RowCount() const { return m_rows.size(); }
    // The title line, a rule and one line per row, each ended by "\n".
    std::string Render() const;

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};
