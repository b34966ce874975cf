/*
 * Finds a sheet by name in the parsed database document and builds the lookup from id text to row.
 * The build fills two parallel arrays, ids and rows, and a hash table whose slots point into them.
 * Lookups use that table until the id map is first requested; the map then takes over the contents
 * and the other three are emptied. The id column is recognised by its decoded type, so the
 * document must have been through Parser first.
 */
#include "cdb/Index.h"

#include <algorithm>

#include "cdb/Parser.h"
#include "cdb/Record.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

QV_REFLECT(cdb::Index, "cdb.Index") {
    b.field("all", &cdb::Index::all);
    b.field("name", &cdb::Index::name);
    b.field("sheet", &cdb::Index::sheet);
}

QV_REFLECT(cdb::IndexId, "cdb.IndexId") {
    b.field("byIndex", &cdb::IndexId::byIndex);
    b.property("byId", &cdb::IndexId::get_byId);
    b.method("resolve", &cdb::IndexId::resolve);
}

namespace cdb {

void Index::construct(const rt::Value& root, const rt::String& sheetName) {
    name = sheetName;
    if (auto sheets = member(root, "sheets").as<rt::Array>()) {
        for (auto& s : sheets->items) {
            if (member(s, "name").asString() == sheetName) {
                sheet = s;
                all = member(s, "lines").as<rt::Array>();
                if (!all) rt::throwError(rt::Value(rt::String("Missing lines in ") + sheetName));
                return;
            }
        }
    }
    rt::throwError(rt::Value(rt::String("'") + sheetName + rt::String("' not found in CDB data")));
}

void IndexId::construct(const rt::Value& root, const rt::String& sheetName) {
    Index::construct(root, sheetName);
    byIndex = rt::create<rt::Array>();
    rt::String idColumn;
    if (auto cols = member(sheet, "columns").as<rt::Array>()) {
        rt::Value tid(columnTypeEnum().constant(0));
        for (auto& c : cols->items) {
            if (member(c, "type").same(tid)) {
                idColumn = member(c, "name").asString();
                break;
            }
        }
    }
    // A sheet without an id column keeps an empty byIndex and an empty table, which find must test
    // for.
    if (idColumn.isNull()) return;
    size_t n = all->items.size();
    byIndex->items.reserve(n);
    ids_.reserve(n);
    rows_.reserve(n);
    // A power of two, so that a mask can wrap the probe, and at least twice the row count: 100
    // rows give 256 slots. Free slots therefore remain, and they end the probe loops.
    size_t cap = 16;
    while (cap < n * 2) cap *= 2;
    table_.assign(cap, Slot{0, 0});
    size_t mask = cap - 1;
    // Rows not read yet give their id straight from the document.
    std::string idUtf8 = idColumn.utf8();
    for (auto& row : all->items) {
        rt::Value id;
        if (Record* r = asRecord(row)) {
            id = r->peek(idColumn, idUtf8);
        } else if (row.type() == rt::Type::Anon) {
            id = member(row, idColumn);
        } else {
            continue;
        }
        if (id.isNull()) continue;
        rt::String text = id.isString() ? id.asString() : id.toString();
        if (text.empty()) continue;
        // Rows with a repeated id are pushed here too, so positions in byIndex can differ from
        // those in ids_.
        byIndex->push(row);
        uint32_t h = uint32_t(text.hash());
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = table_[i];
            if (s.at == 0) {
                ids_.push_back(std::move(text));
                rows_.push_back(row);
                // The size after the push is the position plus one: the first id stores 1, leaving
                // 0 to mean an empty slot.
                s = Slot{h, uint32_t(ids_.size())};
                break;
            }
            if (s.hash == h && ids_[s.at - 1] == text) {
                // The later row takes the place of the earlier one, while the id keeps its first
                // position.
                rows_[s.at - 1] = row;
                if (std::find(duplicates.begin(), duplicates.end(), text) == duplicates.end()) duplicates.push_back(text);
                break;
            }
        }
    }
}

int IndexId::find(const rt::String& id) const {
    if (table_.empty()) return -1;
    size_t mask = table_.size() - 1;
    uint32_t h = uint32_t(id.hash());
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = table_[i];
        if (s.at == 0) return -1;
        if (s.hash == h && ids_[s.at - 1] == id) return int(s.at - 1);
    }
}

rt::Ref<rt::StringMap> IndexId::get_byId() {
    if (!byId_) {
        byId_ = rt::create<rt::StringMap>();
        byId_->map.reserve(ids_.size());
        for (size_t i = 0; i < ids_.size(); i++) byId_->set(ids_[i], rows_[i]);
        // The map is the index from now on.
        ids_.clear();
        ids_.shrink_to_fit();
        rows_.clear();
        rows_.shrink_to_fit();
        table_.clear();
        table_.shrink_to_fit();
    }
    return byId_;
}

rt::Value IndexId::resolve(const rt::Value& id, bool optional) const {
    if (id.isNull()) return rt::Value();
    rt::String key = id.toString();
    // Once the map exists the table is empty and find would give -1 for every id.
    if (byId_) {
        if (byId_->has(key)) return byId_->get(key);
    } else if (int i = find(key); i >= 0) {
        return rows_[size_t(i)];
    }
    if (optional) return rt::Value();
    rt::throwError(rt::Value(rt::String("Missing ") + name + rt::String(".") + key));
}

}  // namespace cdb
