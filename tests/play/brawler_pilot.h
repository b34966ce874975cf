// The brawler's pilot: a player at the keyboard in the pirates' hideout, steering the hero frame by
// frame by injected key events: punches and kicks lined up with the nearest pirate (then the
// crates), the spinning kick and the rising punch when the script waits for them, Vadid chosen on
// the HUD and called by holding attack, thrown into the row of pirates, and the chest's action.
#pragma once

#include <string>

namespace ent::dd {
class Hero;
}

namespace brawler_pilot {

ent::dd::Hero* heroOf();
// A flag of the rules service ("PirateHideout.comboJump").
bool flag(const char* name);
bool inHideout();
// The fight as a line: pirates, boxes, the hero's life, state and place, the lessons' flags, the
// captain's life and bar; "left <level>[ beaten]" once the hideout is left.
std::string fight();
// One frame of the player's keys; a lesson's banner is read and closed. Vadid is called and thrown
// once, at the second screen's row, or at the first pirate met when `vadidAnywhere`; not at the
// row when `vadidAtTheRow` is false.
void steer(bool vadidAnywhere = false, bool vadidAtTheRow = true);
// One frame of the player's keys in any brawler level: the nearest standing fighter of the whole
// level lined up with, faced and punched; nothing held once none is left.
void brawlNearest();
// One frame of the player's keys against the pirates of any brawler level, as one who has learned
// the combos: the nearest pirate that can be struck lined up with and faced, then plain punches
// and spinning kicks (a jump, both buttons let go, jump again at the top) in turn, the rising
// punch out of each landing, and a spinning kick as the captain winds up a punch at the hero.
void brawlSpinning();

}  // namespace brawler_pilot
