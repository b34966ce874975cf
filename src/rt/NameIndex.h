// Positions by name, for records and objects that look names up often. The hash table is kept out
// of line, so that the widely included headers of those records need not include <unordered_map>.
#pragma once

#include "rt/String.h"

namespace rt {

class NameIndex {
public:
    NameIndex() noexcept = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex();

    bool empty() const noexcept;
    // The position of a name, or -1.
    int find(const String& name) const;
    // Adds a name; a name already present keeps its first position.
    void add(const String& name, int position);
    void clear() noexcept;

private:
    struct Table;
    Table* table_ = nullptr;
};

}  // namespace rt
