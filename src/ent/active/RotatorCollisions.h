// The gravity rotator's rewrite of a level's collision table for side-view play: thin edge walls
// become solid neighbouring cells, ladders become solid, diagonal walls are mirrored and lowered to
// the hero's height. Neighbours are looked for in the same row only, and a restore gives back only
// the tables of the level that saved them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "map/CollideKind.h"
#include "rt/String.h"

namespace ent::active::rotator {

struct Tables {
    std::vector<map::CollideKind> col;
    std::vector<int32_t> heights, lowHeights;
};

// The rewritten table for a hero at height v (whole tiles): `extra` is the overlay, `ground(x, y)`
// the ground height of a cell; heights and lowHeights are lowered in place where the rule says.
std::vector<map::CollideKind> rewrite(const std::vector<map::CollideKind>& col, const std::vector<map::CollideKind>& extra,
                                      std::vector<int32_t>& heights, std::vector<int32_t>& lowHeights, int32_t width,
                                      int32_t v, const std::function<double(int32_t, int32_t)>& ground);

// The top-down tables kept while side-view play lasts, with the level they belong to.
struct Saved {
    rt::String level;
    int32_t width = 0, height = 0;
    Tables tables;
};
// The tables to restore on that level: none when what was saved belongs to another level or size.
std::optional<Tables> restoreFor(const std::optional<Saved>& saved, const rt::String& level, int32_t width, int32_t height);

}  // namespace ent::active::rotator
