// Indexes over a database sheet: by position (`cdb.Index`) and by id (`cdb.IndexId`).
#pragma once

#include <cstdint>
#include <vector>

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
    rt::Ref<rt::Array> byIndex;  // rows with a non-empty id, in document order

    void construct(const rt::Value& root, const rt::String& sheetName);
    // The row with that id (an id is looked up by its text form); null for a null id; otherwise
    // fails with "Missing " + sheet + "." + id unless `optional` is true, which gives null.
    rt::Value resolve(const rt::Value& id, bool optional = false) const;
    // Id text to row, ids in document order; a later row with the same id wins. Made on first
    // request (scripts read it as the member "byId"); from then on `resolve` reads this map, so
    // changes made to it are seen.
    rt::Ref<rt::StringMap> get_byId();
    // The ids found on more than one row, each once, in document order.
    std::vector<rt::String> duplicates;

private:
    // The ids as the index is built: each id once, with its row, and an open-addressed table of
    // (hash, position + 1) sized to the row count, so that building costs one string per row.
    struct Slot {
        uint32_t hash;
        uint32_t at;  // 0: empty
    };
    std::vector<rt::String> ids_;
    std::vector<rt::Value> rows_;
    std::vector<Slot> table_;
    rt::Ref<rt::StringMap> byId_;
    int find(const rt::String& id) const;
};

}  // namespace cdb
