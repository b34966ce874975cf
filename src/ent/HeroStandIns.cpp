// Registration of the stand-in heroes of the game styles (their classes are in their headers).
#include "ent/dd/Hero.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::dd::Hero, "ent.dd.Hero") {}
