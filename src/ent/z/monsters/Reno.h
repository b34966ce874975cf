// The boss Reno (kind "ZReno"). He fights inside the level's `BattleArea` trigger and never walks
// to the hero: he teleports out, shows up somewhere around or inside the area, does one thing
// (a bolt volley from absorbed spheres, a charge, a laugh, or the special that drags the sphere
// ring) and teleports out again. Seven spheres orbit the area and keep the hero inside it. Below
// half his life the level script takes over ("on_renoPhase2"): he transforms, comes back floating,
// fires single bolts when aligned with the hero and splits into clones that die at one blow.
// The sequences live in RenoActions.cpp (the actions) and RenoScript.cpp (the script's commands,
// clones and lights).
#pragma once

#include <vector>

#include "ent/z/Mob.h"
#include "ent/z/projectiles/RenoShots.h"
#include "hxd/snd/Channel.h"
#include "h2d/Bitmap.h"
#include "h2d/col/Point.h"
#include "h2d/filter/Ambient.h"
#include "map/Trigger.h"
#include "h2d/Anim.h"
#include "map/fx/Env.h"


namespace ent::z::monsters {

class Reno : public Mob {
    QV_CLASS(Reno, Mob)
public:
    std::vector<rt::Ref<projectiles::RenoSphere>> bolts;  // the ring, and the charge ball of a bolt
    rt::Ref<map::Trigger> area;
    double ray = 5;
    bool specialMove = false;
    int32_t phase = 0;  // 0 waiting for the script, 1 and 2 the fight's phases, 3 defeated
    double wait = 0;    // steps left in Aggro
    bool slave = false;
    double ax = 0, ay = 0;  // the area's centre
    rt::Ref<h2d::filter::Ambient> ambient;
    double cx = 1.1, cy = 0.8;  // ellipse factors
    int32_t nb = 2;             // clones a split makes
    rt::Ref<h2d::Bitmap> energyLight;
    rt::Ref<hxd::snd::Channel> chan;
    bool synchronizedAttack = false;
    std::vector<int32_t> actions;  // the phase-1 action bag
    rt::Ref<hxd::snd::Channel> chanSpecial;
    rt::Ref<h2d::col::Point> pt;  // drift target while floating
    double dz = 0;

    // The side the last side placement chose, the glows' container, and every living Reno of the
    // fight (the master first).
    static inline int32_t lastId = 0;
    static rt::Ref<h2d::Sprite>& lights();
    static std::vector<rt::Ref<Reno>>& renos();

    // Fails with "BattleArea not find" when the level has no such trigger.
    void construct(const rt::String& kind, double x, double y, std::optional<bool> slave = std::nullopt);

    void update(double dt) override;
    void remove() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool canBeHit() override;
    bool isBoss() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void updateAggro(double) override {}
    bool canAttack() override { return false; }
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    void set_wkind(WeaponKind k);
    void setActions() { actions = {0, 0, 2}; }
    void respawn(double steps = 15, rt::Callback<void()> onEnd = nullptr);
    void updateFly(double dt);
    void boltAttack();
    void charge();
    void duplicate();
    bool nearClone(double dist);
    void addSmallLight();
    void updateParts(double) {}  // the ring's particle layer draws nothing

    // The phase-1 hub's pick from the bag (kept apart for the tests): the state it chose.
    MobState::Kind drawAction();
    // A side different from the last one (shared by Attack and Charge).
    static int32_t chooseSide();
    // The x targets of `nb` clones around a master at x.
    static std::vector<double> cloneTargets(double x, int32_t nb);
    double cs() const;

private:
    void enterTp();
    void enterTp2();
    void enterAttack();
    void enterCharge();
    void enterLaugh();
    void enterBolt();
    void enterSpecial();
    rt::Ref<projectiles::RenoBolt> fireBolt(double x, double y, double da);
    rt::Ref<h2d::Anim> teleportPuff(bool removeAtEnd);
    static rt::Ref<map::fx::Env> makeEnv(const char* profile);
};

}  // namespace ent::z::monsters
