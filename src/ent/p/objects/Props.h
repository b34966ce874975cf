// Interactive scenery of the platform levels that fights like a monster (all on `ent.p.Mob`, each
// with its row of the monster sheet): crates that break in stages and crush the hero
// (`BigBox`, `Box`), the giant block only one ally's power breaks (`BigThingBlock`), heavy rocks
// that fall, crush and hold the hero off their sides (`BigRock`, `Rock`), the board that gives way
// (`Board`), doors and sewer gates that scripts open and close (`Door`, `SewerGate`) and the fan
// that blows the hero up (`Fan`).
#pragma once

#include "ent/p/Mob.h"

namespace ent::p::objects {

class BigThingBlock : public Mob {
    QV_CLASS(BigThingBlock, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool checkPowerHit(const rt::String& power) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

class BigBox : public Mob {
    QV_CLASS(BigBox, Mob)
public:
    void construct(const rt::String& kind, bool flag, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

class Box : public Mob {
    QV_CLASS(Box, Mob)
public:
    void construct(const rt::String& kind, bool flag, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

class BigRock : public Mob {
    QV_CLASS(BigRock, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void die() override;
    bool checkPowerHit(const rt::String& power) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateZ(double dt) override;
};

class Rock : public Mob {
    QV_CLASS(Rock, Mob)
public:
    int32_t texId = 0;  // hits the 3D model has taken
    bool invincible = false;

    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateZ(double dt) override;
};

class Board : public Mob {
    QV_CLASS(Board, Mob)
public:
    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value& = rt::Value()) override {}
    void updateZ(double) override {}
};

class Door : public Mob {
    QV_CLASS(Door, Mob)
public:
    double xClose = 0;  // where the closed image stands

    void construct(const rt::String& kind, double x, double y);
    // "open", "close" and "closed" (instant); the continuation is called when the animation ends.
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value& = rt::Value()) override {}
    void updateZ(double) override {}
    void open(rt::Callback<void()> onEnd = nullptr);
    void close(bool instant, rt::Callback<void()> onEnd = nullptr);
};

class SewerGate : public Mob {
    QV_CLASS(SewerGate, Mob)
public:
    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value& = rt::Value()) override {}
    void updateZ(double) override {}
};

class Fan : public Mob {
    QV_CLASS(Fan, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value& = rt::Value()) override {}
    void updateZ(double) override {}
};

}  // namespace ent::p::objects
