#include "cdb/Index.h"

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
    b.field("byId", &cdb::IndexId::byId);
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
    byId = rt::create<rt::StringMap>();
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
    if (idColumn.isNull()) return;
    byIndex->items.reserve(all->items.size());
    byId->map.reserve(all->items.size());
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
        byId->set(text, row);
        byIndex->push(row);
    }
}

rt::Value IndexId::resolve(const rt::Value& id, bool optional) const {
    if (id.isNull()) return rt::Value();
    rt::String key = id.toString();
    if (byId->has(key)) return byId->get(key);
    if (optional) return rt::Value();
    rt::throwError(rt::Value(rt::String("Missing ") + name + rt::String(".") + key));
}

}  // namespace cdb
