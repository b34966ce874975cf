/*
 * Keeps one table for the whole run that maps collision texts to numbers and back. The listed
 * names fill it on first use; collideKindOf() appends an unknown text, and collideKindName() reads
 * by index.
 */
#include "map/CollideKind.h"

#include <iterator>
#include <unordered_map>

#include "rt/Error.h"
#include "rt/Value.h"

namespace map {
namespace collide_kind {
namespace {

// Must follow the enum's order, as a name's position gives its value; the assertion below checks
// just the count, with 1 added for Null.
const char* const LISTED[] = {
    "No", "Full", "Bottom", "Top", "Left", "Right", "BottomLeft", "BottomRight", "TopLeft", "TopRight", "CornerBL",
    "CornerBR", "CornerTL", "CornerTR", "HalfBottom", "HalfTop", "HalfLeft", "HalfRight", "Horizontal", "Vertical",
    "Small", "SmallBL", "SmallBR", "SmallTL", "SmallTR", "HeroOnly", "MobOnly", "NonActiveOnly", "Over", "Under",
    "Pike", "CanDown", "Ladder", "VLadder", "Kill", "Disable", "Grid", "Lift", "Shade", "UnderWater", "Bridge",
    "Custom"};
static_assert(std::size(LISTED) + 1 == size_t(CollideKind::Unlisted));

// Texts by value (null at Null) and values by text; unlisted texts are appended as they come.
struct Table {
    std::vector<rt::String> names;
    std::unordered_map<rt::String, CollideKind> kinds;
    Table() {
        names.emplace_back();
        for (const char* n : LISTED) {
            // Taken before the name is appended, so kind and index agree: "No" gets 1.
            kinds.emplace(rt::String(n), CollideKind(names.size()));
            names.emplace_back(n);
        }
    }
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace
}  // namespace collide_kind

CollideKind collideKindOf(const rt::String& text) {
    if (text.isNull()) return CollideKind::Null;
    auto& t = collide_kind::table();
    auto it = t.kinds.find(text);
    if (it != t.kinds.end()) return it->second;
    // The last index that fits the 16-bit kind is 0xFFFF.
    if (t.names.size() > 0xFFFF) rt::throwError("Too many collision kinds");
    CollideKind k = CollideKind(t.names.size());
    t.names.push_back(text);
    t.kinds.emplace(text, k);
    return k;
}

const rt::String& collideKindName(CollideKind k) {
    auto& t = collide_kind::table();
    size_t i = size_t(k);
    // A value beyond the table gives the null text.
    return i < t.names.size() ? t.names[i] : t.names[0];
}

}  // namespace map
