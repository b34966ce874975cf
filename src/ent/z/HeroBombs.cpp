// The hero's bombs: one laid on a cell, or a line thrown ahead (the bombs' own rules, Bomb.cpp).
#include "ent/z/Hero.h"
#include "ent/z/fx/Bomb.h"

namespace ent::z {

void Hero::putBomb(Cell c) { fx::Bomb::putBomb(this, c.x, c.y); }

void Hero::launchBomb() { fx::Bomb::launchBomb(this); }

}  // namespace ent::z
