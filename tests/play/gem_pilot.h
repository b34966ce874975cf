// The gem battle's pilot: a player at the keyboard in his turn at the board, who strikes as hard as
// he can (a power whenever its mana is there, else the run of the most worth, swords first), or,
// aimless, swaps the first run the board lists, the weakest.
#pragma once

#include <cstdint>

namespace ui::vq {
class VikingQuest;
}

namespace gem_pilot {

// The key the player presses next (a key symbol), or 0 when the board waits for nobody's key: not
// the hero's turn, or no move at all.
int32_t nextKey(ui::vq::VikingQuest& w, bool aimless = false);

}  // namespace gem_pilot
