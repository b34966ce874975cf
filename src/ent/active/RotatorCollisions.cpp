// The rotator's collision rewrite and the guard of its restore.
#include "ent/active/RotatorCollisions.h"

namespace ent::active::rotator {

// Walks the cells once, choosing by the original kinds in col and writing to a copy, so a changed
// cell never sways the choice for a later one. Where two writes meet, the later wins: a wall
// pushed down into a cell is replaced if that cell has a rule of its own. restoreFor is the way
// back, handing out the tables saved before the rewrite.
std::vector<map::CollideKind> rewrite(const std::vector<map::CollideKind>& col, const std::vector<map::CollideKind>& extra,
                                      std::vector<int32_t>& heights, std::vector<int32_t>& lowHeights, int32_t width,
                                      int32_t v, const std::function<double(int32_t, int32_t)>& ground) {
    using K = map::CollideKind;
    std::vector<K> out = col;
    int32_t n = int32_t(col.size());
    if (width <= 0) return out;
    auto at = [&](const std::vector<K>& t, int32_t i) { return i >= 0 && i < int32_t(t.size()) ? t[i] : K::Null; };
    auto write = [&](int32_t i, K k) {
        if (i >= 0 && i < n) out[i] = k;
    };
    // Heights only go down: with v at 2, a 5 becomes 2 and a 1 stays.
    auto lower = [&](int32_t i) {
        if (i < int32_t(heights.size()) && v < heights[i]) {
            heights[i] = v;
            if (i < int32_t(lowHeights.size())) lowHeights[i] = v;
        }
    };
    for (int32_t i = 0; i < n; i++) {
        int32_t x = i % width, y = i / width;
        // Cells whose ground lies below the hero's level keep their kind.
        if (ground(x, y) < v) continue;
        bool ladder = at(extra, i) == K::Ladder;
        switch (col[i]) {
            case K::Bottom:
                write(i, K::No);
                // The wall moves to the cell beyond the edge: at width 10, Bottom in cell 23
                // clears 23 and fills 33. In the last row the write is dropped.
                if (!ladder) write(i + width, K::Full);
                break;
            case K::Top:
                write(i, K::No);
                if (!ladder) write(i - width, K::Full);
                break;
            // A side neighbour is only ever in the same row: at a row's edge there is none.
            case K::Left:
                write(i, K::No);
                if (!ladder && x > 0) write(i - 1, K::Full);
                break;
            case K::Right:
                write(i, K::No);
                if (!ladder && x < width - 1) write(i + 1, K::Full);
                break;
            case K::TopLeft:
                write(i, K::BottomRight);
                // A TopRight and TopLeft side by side form a pair, and both keep their heights.
                if (!(x > 0 && at(col, i - 1) == K::TopRight)) lower(i);
                break;
            case K::TopRight:
                write(i, K::BottomLeft);
                if (!(x < width - 1 && at(col, i + 1) == K::TopLeft)) lower(i);
                break;
            default: break;
        }
        // Comes last so that a ladder overrides whatever the switch wrote to its cell.
        if (ladder) write(i, K::Full);
    }
    return out;
}

std::optional<Tables> restoreFor(const std::optional<Saved>& saved, const rt::String& level, int32_t width, int32_t height) {
    // The size must match too, since cells are found by row times width.
    if (!saved || saved->level != level || saved->width != width || saved->height != height) return std::nullopt;
    return saved->tables;
}

}  // namespace ent::active::rotator
