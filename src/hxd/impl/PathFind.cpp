/*
 * Sizes the distance map and walks it from a start cell down to the target, one value lower per
 * step. construct must run first, then the flood fills t, which getPath only reads.
 */
#include "hxd/impl/PathFind.h"

#include <cstdlib>

#include "rt/Error.h"
#include "rt/Reflect.h"

namespace hxd::impl {

QV_REFLECT(hxd::impl::PathFind, "hxd.impl.PathFind") {
    b.constructor<int32_t, int32_t>();
    b.field("bits", &PathFind::bits);
    b.field("width", &PathFind::width);
    b.field("height", &PathFind::height);
}

void PathFind::construct(int32_t w, int32_t h) {
    width = w, height = h;
    int64_t n = int64_t(w) * h;
    t.assign(n > 0 ? size_t(n) : 0, 0);
    // Ends as the smallest count with 1 << bits above w, so that column w itself still packs: w =
    // 8 gives 4 bits.
    bits = 0;
    while (bits < 31 && (int64_t(1) << bits) <= w) bits++;
}

std::optional<std::vector<PathPoint>> PathFind::getPath(int32_t x, int32_t y, int32_t dir) const {
    // A start outside the grid was never reached (rather than a cell of the next row).
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    // A blocked start walks by its distance too: -5 goes on to a neighbour holding 4.
    int32_t v = std::abs(at(x, y));
    if (v == 0) return std::nullopt;
    std::vector<PathPoint> path;
    auto step = [&](int32_t nx, int32_t ny, int32_t w) {
        x = nx, y = ny, v = w;
        path.push_back({x, y});
    };
    while (v >= 2) {
        int32_t w = v - 1;
        // For dir 6, dx = 6 % 4 - 1 = 1 and dy = 6 / 4 - 1 = 0: one cell right.
        int32_t nx = x + dir % 4 - 1, ny = y + dir / 4 - 1;
        if (nx >= 1 && ny >= 1 && nx < width && ny < height && at(nx, ny) == w) {
            step(nx, ny, w);
            continue;
        }
        if (x > 0 && at(x - 1, y) == w)
            step(x - 1, y, w), dir = 4;
        else if (y > 0 && at(x, y - 1) == w)
            step(x, y - 1, w), dir = 1;
        else if (x < width - 1 && at(x + 1, y) == w)
            step(x + 1, y, w), dir = 6;
        else if (y < height - 1 && at(x, y + 1) == w)
            step(x, y + 1, w), dir = 9;
        else
            break;
    }
    if (v == 1) return path;
    // Stopping at 2 means that no neighbour holds 1, which leaves a target stored as -1; stopping
    // higher means a broken map.
    if (v != 2) rt::throwError(rt::Value(rt::String("assert ") + rt::Value(v - 1).toString()));
    // The target is blocked: the path ends on it.
    if (x > 0 && at(x - 1, y) == -1)
        path.push_back({x - 1, y});
    else if (y > 0 && at(x, y - 1) == -1)
        path.push_back({x, y - 1});
    else if (x < width - 1 && at(x + 1, y) == -1)
        path.push_back({x + 1, y});
    else if (y < height - 1 && at(x, y + 1) == -1)
        path.push_back({x, y + 1});
    else
        rt::throwError("assert");
    return path;
}

}  // namespace hxd::impl
