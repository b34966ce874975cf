// The effects of the versus match: the trails that ride along with a fighter during a move, the
// impact and block flashes, the fireball's charge and the travelling fireball (the only effect that
// deals damage), the opponent's flaming aura during its charge, and the glow of the hero's super.
#pragma once

#include "ent/Entity.h"

namespace h3d::scene {
class PointLight;
}
namespace h3d::parts {
class Particles;
}

namespace ent::sf {

class Fighter;

// A trail: its model plays once at the owner's x and height; its y stays where it was made.
class Trail : public Entity {
    QV_CLASS(Trail, Entity)
public:
    Trail();
    ~Trail() override;
    rt::Ref<Fighter> owner;
    void construct(FxKind k, Fighter* o);
    void update(double dt) override;

protected:
    void releaseCallbacks() override;
};

class KickDownFx : public Trail {
    QV_CLASS(KickDownFx, Trail)
public:
    void construct(Fighter* o) { Trail::construct(FxKind::FxKickDown, o); }
};
class Tatsu : public Trail {
    QV_CLASS(Tatsu, Trail)
public:
    void construct(Fighter* o) { Trail::construct(FxKind::FxTatsu, o); }
};
class DashBackFx : public Trail {
    QV_CLASS(DashBackFx, Trail)
public:
    void construct(Fighter* o) { Trail::construct(FxKind::FxDashBack, o); }
};
class DashFrontFx : public Trail {
    QV_CLASS(DashFrontFx, Trail)
public:
    void construct(Fighter* o) { Trail::construct(FxKind::FxDashFront, o); }
};
class Shoryuken : public Trail {
    QV_CLASS(Shoryuken, Trail)
public:
    void construct(Fighter* o) { Trail::construct(FxKind::FxShoryuken, o); }
};

// A flash drawn over the fighters at a blow's point.
class HitFx : public Entity {
    QV_CLASS(HitFx, Entity)
public:
    void construct(double x, double y, double z, double scaleX);
};
class BlockFx : public Entity {
    QV_CLASS(BlockFx, Entity)
public:
    void construct(double x, double y, double z, double scaleX);
};

// The fireball's charge in the thrower's hands; `release` launches the fireball.
class Hadoken0 : public Entity {
    QV_CLASS(Hadoken0, Entity)
public:
    Hadoken0();
    ~Hadoken0() override;
    rt::Ref<Fighter> owner, target;
    rt::Ref<h3d::scene::PointLight> light;
    void construct(Fighter* owner, Fighter* target, double x, double y);
    void remove() override;
    void release();

protected:
    void releaseCallbacks() override;
};

// The travelling fireball with its particle trail; two that meet cancel each other.
class Hadoken : public Entity {
    QV_CLASS(Hadoken, Entity)
public:
    Hadoken();
    ~Hadoken() override;
    rt::Ref<Fighter> owner, target;
    double speed = 0.12;
    bool clear = false;
    rt::Ref<h3d::scene::PointLight> light;
    void construct(Fighter* owner, Fighter* target, double x, double y);
    void update(double dt) override;
    void remove() override;

protected:
    void releaseCallbacks() override;
};

// The opponent's aura during its flying charge.
class PsychoFx : public Entity {
    QV_CLASS(PsychoFx, Entity)
public:
    PsychoFx();
    ~PsychoFx() override;
    rt::Ref<Fighter> owner;
    bool clear = false;
    rt::Ref<h3d::scene::PointLight> light;
    void construct(Fighter* owner, double x, double y);
    void update(double dt) override;
    void remove() override;

protected:
    void releaseCallbacks() override;
};

// The glow around the hero during its super move.
class HeroPower : public Entity {
    QV_CLASS(HeroPower, Entity)
public:
    HeroPower();
    ~HeroPower() override;
    rt::Ref<Fighter> owner;
    rt::Ref<h3d::scene::PointLight> light;
    void construct(Fighter* owner);
    void remove() override;

protected:
    void releaseCallbacks() override;
};

// Whether an effect's owner is the opponent (an EMob).
bool isOpponent(const Fighter* f);
// A point light following a model: (2, 1, 4) for the opponent, (1, 3, 4) otherwise.
rt::Ref<h3d::scene::PointLight> effectLight(Entity& fx, bool opponent, double lx = 0);
// The fireball's and the aura's trail of particles, emitted and aged on the game's queue while
// `clear` stays false; n per burst, sizes s + r R shrinking by k per frame.
void particleTrail(Entity& fx, const bool* clear, const char* image, int32_t n, double s, double r, double k);

}  // namespace ent::sf
