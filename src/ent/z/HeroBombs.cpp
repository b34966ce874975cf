// The hero's bombs: laid on a cell or thrown around. Empty until the bombs land.
#include "ent/z/Hero.h"

namespace ent::z {

void Hero::putBomb(Cell) {}
void Hero::launchBomb() {}

}  // namespace ent::z
