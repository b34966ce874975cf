// The small icons of the HUD (`ui.Icon`): 34 kinds in the order of their cells in "ui/icons.png";
// the last, `Item`, carries an item id.
#pragma once

#include <cstdint>

#include "rt/String.h"

namespace ui {

struct Icon {
    enum Kind : int32_t {
        Att, Def, Gold, Life, Level, Cancel, Wait, Ap, Power, Power1, Power2, Power3, Potion, Combo, Move, Spell, Arc,
        Fame, Talk, Card, XButton, Shoot1, Shoot2, Boss, Bubble, RedMana, YellowMana, GreenMana, BlueMana, LvlAtt,
        LvlDef, LvlLife, Empty, Item,
    };
    static constexpr int32_t COUNT = 34;

    Kind kind = Att;
    rt::String item;  // the id an `Item` carries

    Icon() = default;
    Icon(Kind k) : kind(k) {}
    static Icon makeItem(const rt::String& id) {
        Icon i(Item);
        i.item = id;
        return i;
    }
    bool operator==(const Icon& o) const { return kind == o.kind && (kind != Item || item == o.item); }
    bool operator!=(const Icon& o) const { return !(*this == o); }
    // The constructor's name; by name, false for an unknown name or `Item` (it needs its id).
    const char* name() const;
    static bool byName(const rt::String& n, Icon& out);
};

}  // namespace ui
