#include "ent/FighterBase.h"

#include "rt/Reflect.h"

QV_REFLECT(ent::FighterBase, "ent.FighterBase") { b.field("life", &ent::FighterBase::life); }
