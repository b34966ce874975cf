// Stand-in for the platform monster base until the monsters land: a platform fighter with the
// monster row's life, made by the factory for every kind the monster sheet has (none otherwise).
#pragma once

#include "ent/p/Fighter.h"

namespace ent::p {

class Mob : public Fighter {
    QV_CLASS(Mob, Fighter)
public:
    rt::String mkind;
    rt::Value value;
    static inline int32_t created = 0;  // monsters the factory made

    void construct(const rt::String& kind, double x, double y, const rt::Value& value);
    // The monster of that kind, or null for a kind the monster sheet lacks.
    static rt::Ref<FighterBase> create(const rt::String& kind, double x, double y, const rt::Value& value);
};

}  // namespace ent::p
