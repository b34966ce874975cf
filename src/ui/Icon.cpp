/*
 * Looks icons up both ways through one table indexed by the kind's number: `name` reads the entry,
 * and `byName` searches for it and turns the index back into a kind. The table must therefore keep
 * the order of the enum.
 */
#include "ui/Icon.h"

namespace ui {

namespace icon_names {
namespace {
const char* const NAMES[Icon::COUNT] = {
    "Att",    "Def",        "Gold",      "Life",     "Level",   "Cancel", "Wait",   "Ap",     "Power",
    "Power1", "Power2",     "Power3",    "Potion",   "Combo",   "Move",   "Spell",  "Arc",    "Fame",
    "Talk",   "Card",       "XButton",   "Shoot1",   "Shoot2",  "Boss",   "Bubble", "RedMana", "YellowMana",
    "GreenMana", "BlueMana", "LvlAtt",   "LvlDef",   "LvlLife", "Empty",  "Item",
};
}  // namespace
}  // namespace icon_names

const char* Icon::name() const { return icon_names::NAMES[kind]; }

bool Icon::byName(const rt::String& n, Icon& out) {
    // COUNT - 1 leaves out the last entry, `Item`; `out` stays untouched when nothing matches.
    for (int32_t i = 0; i < COUNT - 1; i++)
        if (n == rt::String(icon_names::NAMES[i])) {
            out = Icon(Kind(i));
            return true;
        }
    return false;
}

}  // namespace ui
