/*
 * Allocates the hash table on the first add; until then the pointer is null, and lookups, clearing
 * and destruction all accept that.
 */
#include "rt/NameIndex.h"

#include <unordered_map>

namespace rt {

struct NameIndex::Table {
    std::unordered_map<String, int> positions;
};

NameIndex::~NameIndex() { delete table_; }

bool NameIndex::empty() const noexcept { return !table_ || table_->positions.empty(); }

int NameIndex::find(const String& name) const {
    if (!table_) return -1;
    auto it = table_->positions.find(name);
    return it == table_->positions.end() ? -1 : it->second;
}

void NameIndex::add(const String& name, int position) {
    if (!table_) table_ = new Table();
    // emplace, unlike operator[] assignment, leaves an existing entry alone: adding a name at 0
    // and again at 5 still finds 0.
    table_->positions.emplace(name, position);
}

void NameIndex::clear() noexcept {
    // Only the entries go; the table stays allocated for later adds, so empty() must check both
    // the pointer and the contents.
    if (table_) table_->positions.clear();
}

}  // namespace rt
