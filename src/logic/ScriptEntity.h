// A script's handle on one world object: made anew for every binding and look-up, it holds the
// object and the script it belongs to. Its properties and operations come with the entity model.
#pragma once

#include "rt/ClassDecl.h"

class Game;
class Sprite;
namespace ent {
class Entity;
class FighterBase;
}  // namespace ent

namespace logic {

class Script;

class ScriptEntity : public rt::Object {
    QV_CLASS(ScriptEntity, rt::Object)
public:
    rt::Ref<ent::Entity> e;
    rt::Ref<Game> game;
    rt::Ref<rt::Object> act;  // the object when it is an actionable one (none exists yet)
    rt::Ref<ent::FighterBase> fighter;
    rt::Ref<Script> script;
    double moveSpeed = 0;
    rt::Ref<Sprite> icon;
    double iconTime = 0;

    ScriptEntity();
    ~ScriptEntity() override;
    void construct(rt::Ref<ent::Entity> e, rt::Ref<Script> script);
    // Whether both handles hold the same object.
    bool same(const rt::Ref<ScriptEntity>& o) const { return o && o->e == e; }
};

}  // namespace logic
