// Stand-in for the base of every world object until the entity model lands: its kind, its sprite
// (the position), its collision box, its sound channels and its own callback queue. It joins the
// game's entities when made and leaves them on `remove`.
#pragma once

#include <vector>

#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "hxd/snd/Channel.h"
#include "rt/Enum.h"

namespace ent {

class Entity : public rt::Object {
    QV_CLASS(Entity, rt::Object)
public:
    rt::Ref<rt::EnumValue> kind;
    rt::Ref<Sprite> sprite;
    rt::String cachedKindStr;  // the sound-effect table's source key, made on the first sound
    std::vector<rt::Ref<hxd::snd::Channel>> channels;  // looping channels played for the entity
    rt::Ref<WaitEvent> event;
    // Collision box around the position, in tiles.
    double colMinX = 0, colMinY = 0, colMaxX = 0, colMaxY = 0;
    int32_t updates = 0;  // updates run (the stand-in's only behaviour)

    void construct(rt::Ref<rt::EnumValue> kind, double x, double y);
    virtual void update(double dt);
    // Leaves the game's entities.
    virtual void remove();
    void stopSounds();
};

}  // namespace ent
