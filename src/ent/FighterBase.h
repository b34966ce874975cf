// Stand-in for the fighter base until the entity model lands: an entity with life.
#pragma once

#include "ent/Entity.h"

namespace ent {

class FighterBase : public Entity {
    QV_CLASS(FighterBase, Entity)
public:
    int32_t life = 0;
};

}  // namespace ent
