// Indexes over a database sheet: by position (`cdb.Index`) and by id (`cdb.IndexId`).
#pragma once

#include "rt/Class.h"
#include "rt/Map.h"

namespace cdb {

class Index : public rt::Object {
    QV_CLASS(Index, rt::Object)
public:
    rt::Ref<rt::Array> all;  // the sheet's own `lines`, shared
    rt::String name;
    rt::Value sheet;

    // Fails with "'" + name + "' not found in CDB data" when the root has no such sheet.
    void construct(const rt::Value& root, const rt::String& sheetName);
};

class IndexId : public Index {
    QV_CLASS(IndexId, Index)
public:
    rt::Ref<rt::Array> byIndex;     // rows with a non-empty id, in document order
    rt::Ref<rt::StringMap> byId;    // id text to row; a later row with the same id wins

    void construct(const rt::Value& root, const rt::String& sheetName);
    // The row with that id (an id is looked up by its text form); null for a null id; otherwise
    // fails with "Missing " + sheet + "." + id unless `optional` is true, which gives null.
    rt::Value resolve(const rt::Value& id, bool optional = false) const;
};

}  // namespace cdb
