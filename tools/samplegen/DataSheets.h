// Database sheets written as tables: "sheet NAME", an optional "props {JSON}" line, then a header
// row of "| column:type |" cells ("?" after the type: the column is optional) and one "| ... |"
// row per line. Cells are read by their column's type: names of an enumeration or flags, numbers,
// "true"/"false", "#RRGGBB" colours, JSON for lists and dynamic values; an empty cell leaves an
// optional member out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "DataJson.h"
#include "DataSource.h"

namespace samplegen::data {

// A column object of a sheet or of a custom type's case ({"name", "typeStr"[, "opt"]}).
Json makeColumn(const std::string& name, const std::string& typeStr, bool opt = false);
// A sheet object with its columns and no lines yet.
Json makeSheet(const std::string& name, std::vector<Json> columns);

// A sheet read from a table, with the line of each of its rows.
struct SheetSource {
    Json sheet;
    std::vector<SourceLine> rows;
};

// The sheets of one table file, in file order.
std::vector<SheetSource> readSheets(const std::filesystem::path& file);

// Every reference of the sheets (a column of type 6, "6:SHEET") names a row of its sheet; a fault
// throws "file:line: message" at the row. References to sheets not given are not checked.
void checkReferences(const std::vector<const SheetSource*>& sheets);

// The value of a cell under a column type text ("3", "5:A,B", ...); "" gives null.
Json cellValue(const SourceLine& line, const std::string& typeStr, const std::string& cell);

// The rows of a sheet object, and one row by its `id` (null when none).
const Json* sheetRow(const Json& sheet, const std::string& id);

}  // namespace samplegen::data
