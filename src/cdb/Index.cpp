#include "cdb/Index.h"

#include "cdb/Parser.h"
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
    for (auto& row : all->items) {
        auto r = row.as<rt::Anon>();
        if (!r) continue;
        rt::Value id = r->get(idColumn);
        if (id.isNull()) continue;
        rt::String text = id.toString();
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
