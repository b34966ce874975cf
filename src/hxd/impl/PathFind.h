// A grid path walker over a distance map: entry d + 1 for a free cell at breadth-first distance
// d from the target, -(d + 1) for a blocked one, 0 for a cell the flood never reached. The flood
// itself is its user's (it decides what blocks); `getPath` walks downhill to the target.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "rt/ClassDecl.h"

namespace hxd::impl {

struct PathPoint {
    int32_t x = 0, y = 0;
    bool operator==(const PathPoint&) const = default;
};

class PathFind : public rt::Object {
    QV_CLASS(PathFind, rt::Object)
public:
    std::vector<int32_t> t;  // the distance map, by key x + y * width
    int32_t bits = 0;        // bits of the column in a packed cell
    int32_t width = 0, height = 0;

    void construct(int32_t width, int32_t height);
    // A cell as one integer, x | y << bits. A column of -1 or `width` unpacks to a column of at
    // least `width`, a row of -1 to a huge row: both fall outside the grid.
    int32_t pack(int32_t x, int32_t y) const { return int32_t(uint32_t(x) | (uint32_t(y) << bits)); }
    std::pair<int32_t, int32_t> unpack(int32_t p) const {
        return {int32_t(uint32_t(p) & ((1u << bits) - 1)), int32_t(uint32_t(p) >> bits)};
    }
    // The cells from (x, y) down to the target (value 1), without the start: it keeps its
    // direction (a code (dx + 1) + 4 (dy + 1): 1 up, 4 left, 6 right, 9 down; 9 at first) while the
    // next value lies straight on, except into row or column 0, and otherwise takes the first of
    // left, up, right, down. A blocked target (-1) ends the path. None when (x, y) was never
    // reached; fails with "assert" on a map that no flood made.
    std::optional<std::vector<PathPoint>> getPath(int32_t x, int32_t y, int32_t dir = 9) const;

private:
    int32_t at(int32_t x, int32_t y) const { return t[size_t(x + y * width)]; }
};

}  // namespace hxd::impl
