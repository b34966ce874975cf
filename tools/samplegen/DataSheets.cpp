// Database sheets written as tables.
#include "DataSheets.h"

#include <algorithm>

namespace samplegen::data {

namespace sheets_impl {
namespace {

// The cells of a "| a | b |" row; "\|" stands for a "|" inside a cell.
std::vector<std::string> cellsOf(const SourceLine& line) {
    std::string t = trim(line.text);
    // The length check refuses a lone "|", which would otherwise count as both the first and the
    // last bar.
    if (t.size() < 2 || t.front() != '|' || t.back() != '|') line.fail("a table row begins and ends with '|'");
    std::vector<std::string> cells;
    std::string cur;
    // Runs over the text between the outer bars only, so t[i + 1] below is always within the
    // string.
    for (size_t i = 1; i + 1 < t.size(); i++) {
        if (t[i] == '\\' && t[i + 1] == '|') {
            cur += '|';
            // Steps over the escaped bar so that the next pass doesn't end the cell there: "| a\|b
            // |" is the single cell "a|b".
            i++;
        } else if (t[i] == '|') {
            cells.push_back(trim(cur));
            cur.clear();
        } else {
            cur += t[i];
        }
    }
    // The last cell has no inner bar after it to store it, so it is added here. A row therefore
    // has at least one cell, if only an empty one.
    cells.push_back(trim(cur));
    return cells;
}

// True for the line under a header, such as "|---|:--|". Every cell must be non-empty and made of
// '-' and ':' alone, so one ordinary cell makes it a data row.
bool isRule(const std::vector<std::string>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
        return !c.empty() && c.find_first_not_of("-:") == std::string::npos;
    });
}

// Empty parts are kept, since an entry's position is its value for enumerations and flags: "A,,B"
// has B at index 2. An empty text gives one empty entry.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        size_t c = text.find(',', at);
        out.push_back(trim(text.substr(at, c == std::string::npos ? std::string::npos : c - at)));
        if (c == std::string::npos) return out;
        at = c + 1;
    }
}

// A header cell taken apart, kept beside the sheet's JSON columns so that each row can be read by
// index without searching them.
struct Column {
    std::string name, typeStr;
    bool opt = false;
};

}  // namespace
}  // namespace sheets_impl

Json makeColumn(const std::string& name, const std::string& typeStr, bool opt) {
    Json c = Json::object();
    c.set("name", name);
    c.set("typeStr", typeStr);
    // The member is written only for optional columns; its absence means required.
    if (opt) c.set("opt", true);
    return c;
}

// All five members exist from the start, which fixes their order in the output: readSheets later
// replaces "columns" and "props" in place. Code here also relies on finding "lines" without a null
// check.
Json makeSheet(const std::string& name, std::vector<Json> columns) {
    Json s = Json::object();
    s.set("name", name);
    Json cols = Json::array();
    for (auto& c : columns) cols.push(std::move(c));
    s.set("columns", std::move(cols));
    s.set("lines", Json::array());
    s.set("separators", Json::array());
    s.set("props", Json::object());
    return s;
}

Json cellValue(const SourceLine& line, const std::string& typeStr, const std::string& cell) {
    size_t colon = typeStr.find(':');
    int code = toInt(line, typeStr.substr(0, colon));
    // Checked before the empty cell returns, so a caller can test a column type by passing "".
    if (code < 0 || code > 17) line.fail("unknown column type " + typeStr);
    if (cell.empty()) return Json();
    std::string param = colon == std::string::npos ? "" : typeStr.substr(colon + 1);
    switch (code) {
        case 2:
            if (cell == "true") return Json(true);
            if (cell == "false") return Json(false);
            // fail never returns, so control doesn't run on into the next case.
            line.fail("'" + cell + "' is neither true nor false");
        case 3: return Json(toInt(line, cell));
        case 4: return Json(toFloat(line, cell));
        case 5: {  // an enumeration: a value name or its index
            auto names = sheets_impl::splitList(param);
            // Names are tried before indexes, so a value name made of digits wins over the index
            // it looks like. Under "5:Low,High", both "High" and "1" give 1.
            auto it = std::find(names.begin(), names.end(), cell);
            if (it != names.end()) return Json(int(it - names.begin()));
            int i = toInt(line, cell);
            if (i < 0 || size_t(i) >= names.size()) line.fail("'" + cell + "' is not one of " + param);
            return Json(i);
        }
        case 10: {  // flags: names separated by ","
            auto names = sheets_impl::splitList(param);
            int bits = 0;
            for (auto& f : sheets_impl::splitList(cell)) {
                auto it = std::find(names.begin(), names.end(), f);
                if (it == names.end()) line.fail("'" + f + "' is not one of the flags " + param);
                // A flag's bit is its position in the type's list: under "10:A,B,C" the cell "A,C"
                // gives 1 | 4 = 5. Unlike an enumeration, a cell can't give the number itself.
                bits |= 1 << int(it - names.begin());
            }
            return Json(bits);
        }
        case 11: return Json(toColour(line, cell));
        case 8: case 9: case 14: case 16: case 17: return parseJson(cell, line.where());
        default: return Json(cell);  // ids, texts, references, files, layers
    }
}

// Goes through the lines with two pieces of state: the last entry of `sources` is the sheet being
// filled, and an empty `columns` means that its header row is still to come.
std::vector<SheetSource> readSheets(const std::filesystem::path& file) {
    std::vector<SheetSource> sources;
    std::vector<sheets_impl::Column> columns;
    for (auto& line : readSource(file)) {
        std::string t = trim(line.text);
        if (startsWith(t, "sheet ")) {
            auto ws = words(t);
            if (ws.size() != 2) line.fail("expected: sheet NAME");
            sources.push_back({makeSheet(ws[1], {}), {}});
            // Makes the next table row a header again; otherwise it would be read as data under
            // the previous sheet's columns.
            columns.clear();
            continue;
        }
        if (sources.empty()) line.fail("a table comes after a 'sheet NAME' line");
        // This reference into `sources` holds for one line only, as a later "sheet" line may move
        // the vector's elements.
        Json& sheet = sources.back().sheet;
        if (startsWith(t, "props ")) {
            sheet.set("props", parseJson(t.substr(6), line.where()));
            continue;
        }
        auto cells = sheets_impl::cellsOf(line);
        if (sheets_impl::isRule(cells)) continue;
        if (columns.empty()) {
            Json cols = Json::array();
            for (auto& c : cells) {
                // Only the first colon parts name from type, as the type may hold its own:
                // "kind:5:A,B?" gives the name "kind", the type "5:A,B" and an optional column.
                size_t colon = c.find(':');
                if (colon == std::string::npos || colon == 0) line.fail("a column is written name:type, not '" + c + "'");
                sheets_impl::Column col{c.substr(0, colon), c.substr(colon + 1)};
                if (!col.typeStr.empty() && col.typeStr.back() == '?') {
                    col.opt = true;
                    col.typeStr.pop_back();
                }
                cellValue(line, col.typeStr, "");  // checks that the type starts with its code
                cols.push(makeColumn(col.name, col.typeStr, col.opt));
                columns.push_back(col);
            }
            sheet.set("columns", std::move(cols));
            continue;
        }
        // The loop below indexes `columns` by cell, so the counts must agree before it starts.
        if (cells.size() != columns.size())
            line.fail("row of " + std::to_string(cells.size()) + " cells under " + std::to_string(columns.size()) + " columns");
        Json row = Json::object();
        for (size_t i = 0; i < cells.size(); i++) {
            Json v = cellValue(line, columns[i].typeStr, cells[i]);
            // Leaves the member out altogether. A JSON cell that reads "null" is treated like an
            // empty one here.
            if (v.isNull() && columns[i].opt) continue;
            if (v.isNull()) {
                int code = toInt(line, columns[i].typeStr.substr(0, columns[i].typeStr.find(':')));
                // A required text may be empty; a required number or list may not.
                if (code == 0 || code == 1 || code == 6 || code == 7 || code == 13) v = Json("");
                else line.fail("column " + columns[i].name + " needs a value");
            }
            row.set(columns[i].name, std::move(v));
        }
        sheet.find("lines")->push(std::move(row));
        // Keeps `rows` in step with "lines": entry i of both is the same row, which
        // checkReferences needs to name the source line of a bad reference.
        sources.back().rows.push_back(line);
    }
    return sources;
}

void checkReferences(const std::vector<const SheetSource*>& sheets) {
    // Gives null for a sheet that is not among those passed in; the loop below then skips the
    // column.
    auto byName = [&](const std::string& name) -> const SheetSource* {
        for (auto* s : sheets)
            if (s->sheet.find("name")->asString() == name) return s;
        return nullptr;
    };
    for (auto* s : sheets) {
        auto& columns = s->sheet.find("columns")->items();
        auto& lines = s->sheet.find("lines")->items();
        for (auto& c : columns) {
            const std::string& type = c.find("typeStr")->asString();
            if (!startsWith(type, "6:")) continue;
            const SheetSource* target = byName(type.substr(2));
            if (!target) continue;
            const std::string& column = c.find("name")->asString();
            for (size_t i = 0; i < lines.size(); i++) {
                const Json* v = lines[i].find(column);
                // An optional cell left out has no member, and a required one left empty holds "";
                // neither refers to anything.
                if (!v || v->kind() != Json::Kind::String || v->asString().empty()) continue;
                if (!sheetRow(target->sheet, v->asString()))
                    s->rows[i].fail(column + " '" + v->asString() + "' names no row of " + type.substr(2));
            }
        }
    }
}

// Takes the first row with the id, should there be several; rows without a text id are passed
// over. The pointer leads into the sheet's own lines and stays good only while none are added.
const Json* sheetRow(const Json& sheet, const std::string& id) {
    for (auto& row : sheet.find("lines")->items())
        if (auto v = row.find("id"); v && v->kind() == Json::Kind::String && v->asString() == id) return &row;
    return nullptr;
}

}  // namespace samplegen::data
