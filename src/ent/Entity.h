// Stand-in for the base of every world object until the entity model lands: its kind, its sprite
// (the position), its collision box, its sound channels and its own callback queue. It joins the
// game's entities when made and leaves them on `remove`.
#pragma once

#include <vector>

#include "ent/EntityKind.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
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
    // Stand-in members the level's collision reads: the collision box relative to the sprite's
    // position (cells), the turn the entity heads for, and whether `move` asks the level to
    // resolve collisions after each step.
    rt::Ref<h2d::col::Bounds> collideBounds;
    double targetRotation = 0;
    bool doRecal = false;
    int32_t updates = 0;  // updates run (the stand-in's only behaviour)

    void construct(rt::Ref<rt::EnumValue> kind, double x, double y);
    virtual void update(double dt);
    // Leaves the game's entities.
    virtual void remove();
    void stopSounds();
    bool isKind(EntityKind::Tag t) const { return kind && kind->index == int(t); }
    // Stand-in hooks of the collision: whether this entity accepts a collision with the other
    // (true), and which entity pushed it back after a resolution, or null (nothing).
    virtual bool collideWith(Entity* other);
    virtual void push(Entity* other);
    // Stand-ins of the animation and the turn: the last animation asked for and the angle.
    rt::String anim;
    double rotation = 0;
    virtual void play(const rt::String& name) { anim = name; }
    double set_rotation(double a) { return rotation = a; }
    // Stand-in for "is an ent.Actionable", which the level's Custom overlays of some levels ask.
    virtual bool isActionable() const { return false; }
};

}  // namespace ent
