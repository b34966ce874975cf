// A queue of integers for breadth-first searches over grids. Its users append and end passes in
// place (see endPass for the rule they follow).
#pragma once

#include "rt/Class.h"

namespace hxd::impl {

class FastIO_Int : public rt::Object {
    QV_CLASS(FastIO_Int, rt::Object)
public:
    int read = 0;
    int write = 0;
    int max = 0;
    std::vector<int32_t> table;

    void construct() { read = write = max = 0; }
    bool hasNext() const { return read < max; }
    // The value at read (0 beyond the table), then read + 1.
    int32_t next() {
        int32_t v = read >= 0 && size_t(read) < table.size() ? table[size_t(read)] : 0;
        read++;
        return v;
    }
    void add(int32_t v) {
        if (write < 0) return;
        if (size_t(write) >= table.size()) table.resize(size_t(write) + 1, 0);
        table[size_t(write++)] = v;
    }
    // Ends a pass. A search appends at most four values per value it reads, so restarting the
    // writer when 4 × (write − read) < read never overwrites unread values.
    void endPass() {
        if (read == write) {
            read = write = max = 0;
            return;
        }
        max = write;
        if (write < read)
            read = 0;
        else if (4 * (write - read) < read)
            write = 0;
    }
};

class FastIntIO : public FastIO_Int {
    QV_CLASS(FastIntIO, FastIO_Int)
};

}  // namespace hxd::impl
