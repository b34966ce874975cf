// The collision kinds of a level's grid as small numbers: the kinds the level knows at fixed
// values, any other text (a script may set one) at a value of its own for the run, so that cells
// compare as numbers and still give back their exact text. `CollideTags` is one grid of them.
#pragma once

#include <cstdint>
#include <vector>

#include "rt/Object.h"
#include "rt/String.h"

namespace map {

enum class CollideKind : uint16_t {
    Null,  // no kind (a cell never written); behaves as an unknown text
    No, Full, Bottom, Top, Left, Right, BottomLeft, BottomRight, TopLeft, TopRight, CornerBL, CornerBR, CornerTL,
    CornerTR, HalfBottom, HalfTop, HalfLeft, HalfRight, Horizontal, Vertical, Small, SmallBL, SmallBR, SmallTL,
    SmallTR, HeroOnly, MobOnly, NonActiveOnly, Over, Under, Pike, CanDown, Ladder, VLadder, Kill, Disable, Grid,
    Lift, Shade, UnderWater, Bridge, Custom,
    Unlisted  // the first value given to a text not listed above
};

// The kind of a text: Null for null; a text not listed gets the same new value every time.
CollideKind collideKindOf(const rt::String& text);
// The text of a kind: null for Null.
const rt::String& collideKindName(CollideKind k);
inline bool isListedKind(CollideKind k) { return k != CollideKind::Null && k < CollideKind::Unlisted; }

// One kind per cell, by cell key. A key outside reads as Null; writing past the end grows the grid
// with Null cells.
class CollideTags : public rt::Object {
public:
    std::vector<CollideKind> cells;

    void construct(int32_t count, CollideKind fill) { cells.assign(size_t(count > 0 ? count : 0), fill); }
    CollideKind at(int64_t key) const { return key >= 0 && uint64_t(key) < cells.size() ? cells[size_t(key)] : CollideKind::Null; }
    void set(int32_t key, CollideKind k) {
        if (key < 0) return;
        if (size_t(key) >= cells.size()) cells.resize(size_t(key) + 1, CollideKind::Null);
        cells[size_t(key)] = k;
    }
};

}  // namespace map
