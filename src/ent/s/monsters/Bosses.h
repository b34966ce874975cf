// The three bosses of the shoot-em-up, each a larger, scripted form of an ordinary monster that
// runs a fixed cycle of attacks: the Vedid boss (sprays, summons of exploding minions, rolls and a
// roll ending in rings of bullets; VedidBoss.cpp), the Pumpkin boss (fans, a sweep and a spiral,
// with four minions kept around it) and the Zozodevov boss (aimed volleys or back fans, a homing
// salvo and a turn). What they share (construction, the cycle, the death with its loot and shake)
// is `BossPattern` (Bosses.cpp).
#pragma once

#include <array>
#include <vector>

#include "ent/s/monsters/Monsters.h"

namespace ent::s::monsters {

struct BossLook {
    double scale;
    double cx0, cy0, cx1, cy1, hx0, hy0, hx1, hy1;
    // The model variant of the boss's own shape (each boss has one, apart from its monster's).
    int variant;
    const char* texture;
};

struct BossLoot {
    int life, gold, goldValue;
};

// The shooter boss pattern, over any monster base.
namespace boss {
// Construction steps 3 to 5: look, boss life bar, reload 0 and bullet picture 1.
void init(Mob& m, const BossLook& look);
// The next attack id of a cycle (refilled from `sequence` when empty).
int32_t next(std::vector<int32_t>& bossAtk, const std::vector<int32_t>& sequence);
// The death: explosion and sound, loot, the script's hook, then (after `extra`) the 170-frame
// shake that removes the boss.
void die(Mob& m, const BossLoot& loot);
// The death shake: the boss darkens and trembles for 170 frames at its death point, then leaves.
void shake(Mob& m);
// The number of each drop of a reboss loot given the hero's weapon level.
BossLoot rebossCounts(const BossLoot& loot, int32_t weaponLevel, int32_t& shootUps);
}  // namespace boss

class VedidBoss : public Vedid {
    QV_CLASS(VedidBoss, Vedid)
public:
    static constexpr int32_t MODEL_VARIANT = 2;  // the boss's own shape
    std::optional<Pt> pos;
    bool canMove = true;
    std::vector<int32_t> bossAtk;
    int32_t atkId = 1;
    double sleep = 0;
    static const std::vector<int32_t>& sequence();

    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    void update(double dt) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateState(double dt) override;
    void attack() override;
    void moveToPos(double dt);
    bool onPos() const;
    // The roll's points (x, y, heading) for a side (0 left of the middle, 1 on it, 2 right), from
    // (X, Y) on a level W wide, with the two draws.
    static std::vector<Pt> rollPath(int side, double X, double Y, double W, double r1, double r2);
    static std::vector<Pt> ringPath(int side, double X, double Y, double W);

private:
    void spray();
    void summon();
    void roll(bool rings);
    void takePoint(const Pt& p);
    void rollEnd(const rt::Ref<rt::Cell<bool>>& stop);
};

class PumpkinBoss : public Pumpkin {
    QV_CLASS(PumpkinBoss, Pumpkin)
public:
    static constexpr int32_t MODEL_VARIANT = 1;  // the boss's own shape
    std::array<rt::Ref<Pumpkin>, 4> minions;
    std::vector<int32_t> bossAtk;
    int32_t atkId = 1;
    static const std::vector<int32_t>& sequence();

    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    void die() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void attack() override;
    // The place of minion b around (x, y).
    static Pt place(int b, double x, double y);
    void refill();

protected:
    void releaseCallbacks() override;

private:
    void fan();
    void sweep();
    void spiral();
};

class ZozodevovBoss : public Zozodevov {
    QV_CLASS(ZozodevovBoss, Zozodevov)
public:
    static constexpr int32_t MODEL_VARIANT = 1;  // the boss's own shape
    std::optional<Pt> pos;
    double sz = 0;
    bool canMove = true;
    std::vector<int32_t> bossAtk;
    int32_t atkId = 1;
    double dz = 0;
    static const std::vector<int32_t>& sequence();
    // The missiles of the salvos still flying, for tests.
    int32_t steering = 0;

    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    void attack() override;
    void updateState(double dt) override;
    void moveToTarget(double dt) override;
    void update(double dt) override;
    void backAttack();
    bool canAttack() const;
    void moveToPos(double dt);
    // One steering step of a homing missile: its speed and heading, and its lock heading.
    static void steer(double& speed, double& ang, std::optional<double>& lock, double toHero, double dt, double jitterLock,
                      double jitterAim);

private:
    void volley();
    void salvo();
    void giveMove(double after);
};

}  // namespace ent::s::monsters
