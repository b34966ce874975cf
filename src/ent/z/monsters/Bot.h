// The spider robots of the final boss's room (`ent.z.monsters.Bot`, "ZBot"; `Bot2`, "ZBot2"): they
// sleep frozen on the first frame of a wake-up animation (no target, no contact, no wound) until a
// breaking crystal wakes them; their glow flickers a second or so, they jump up and chase the hero.
// A destroyed robot bursts into tumbling pieces (`ent.z.fx.BotExplode`); a `Bot2` first shakes a
// second, then sets off every awake robot within 3 tiles.
#pragma once

#include "ent/z/Mob.h"
#include "ent/z/monsters/TextureAlpha.h"
#include "h3d/mat/Texture.h"

namespace ent::z::monsters {

class Bot : public Mob {
    QV_CLASS(Bot, Mob)
public:
    bool sleeping = true;
    rt::Ref<h3d::mat::Texture> tex;  // the glow texture of its model
    rt::Ref<TextureAlpha> s;         // the glow shader, made when woken
    bool canPushback = false;        // false: dies at once when its life runs out
    rt::Ref<FighterBase> killer;     // who destroyed it; the hero by default
    double ta = 0;                   // the heading it steers towards
    double wait = 0;                 // steps until it chooses a new heading
    double glow = 1;                 // the glow's strength (the shader's alpha when there is one)

    void construct(const rt::String& kind, double x, double y);

    void update(double dt) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateAggro(double dt) override;
    bool heroCollide() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    bool canBeHit() override;
    // ---- virtual operation added
    virtual void activate();

    void setGlow(double a);
    static bool isRobot(Entity* e);

protected:
    void glowLoop();
    void debris(const char* model, FighterBase* from);
    void baseDie();
};

class Bot2 : public Bot {
    QV_CLASS(Bot2, Bot)
public:
    void construct(const rt::String& kind, double x, double y);
    void die() override;
    void set_state(const MobState& s) override;
    void activate() override;
};

}  // namespace ent::z::monsters
