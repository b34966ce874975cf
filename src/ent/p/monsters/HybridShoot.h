// The final boss in flight, in "SFinalBoss": it hovers at the view's right over a star field. While
// armoured it cannot be hurt: its head launches robots (amoebas once destroyed), its mouth missiles
// (laser robots once destroyed), the chest opens and fires a beam once both are gone, and the
// corpse loses its armour with the chest. Then its own life bar shows and it glides and bolts,
// attacks from the rear and circles firing volleys, drawn from a bag of seven
// (HybridShootAttacks.cpp holds the waves and the attacks).
#pragma once

#include <optional>
#include <vector>

#include "ent/p/Mob.h"

#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/BossRobots.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "hxd/snd/Channel.h"

namespace ent::p::monsters {

class HybridShoot : public Mob {
    QV_CLASS(HybridShoot, Mob)
public:
    struct Star {
        rt::Ref<h2d::BatchElement> s;
        double sp = 0;
    };
    bool isArmored = false;
    rt::Ref<Armor> corpse, head, chest, mouth;
    double ox = 0, oy = 0;
    double beamTime = 0;
    bool diePlayed = false;
    rt::Ref<h2d::Tile> star;
    rt::Ref<h2d::SpriteBatch> field;
    std::vector<Star> parts;
    double botsWait = 0;
    std::vector<rt::Ref<HybridBot>> bots;
    std::vector<rt::Ref<HybridAmibe>> amibes;
    std::vector<rt::Ref<LaserBot>> lasers;
    double lasersWait = 0;
    rt::Ref<hxd::snd::Channel> chanBeam;
    std::vector<int32_t> S;
    std::optional<double> botsY;
    double dx = 0, dy = 0;
    bool headDead = false, mouthDead = false;
    bool chestArmored = true;  // the chest's armour as last seen
    int32_t lastAttack = -1;   // the attack drawn last, for tests
    int32_t beams = 0;         // beams started, for tests

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void remove() override;
    void die() override;
    bool canBeHit() override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;

    void updateStarField(double dt);
    double getArmorValue();
    void set_wkind(WeaponKind k);
    void launchBots();
    void launchAmibe();
    void launchLasers();
    void launchMissiles();
    void beamStart();
    void defaultBolt();
    void rearAttack();
    void rafaleAttack();
    void setS();
    void updateElements();
    // A laser robot that died leaves the list.
    void forgetLaser(LaserBot* l);
    // The stable order of the robots, top to bottom (robots less than a tile apart keep their order).
    static void sortByRow(std::vector<rt::Ref<HybridBot>>& bots);
    // The stable rising order of offsets (offsets less than a tile apart keep their order).
    static void sortOffsets(std::vector<double>& offsets);

protected:
    void releaseCallbacks() override;

private:
    void formation(double dt);
    void tp(double tx, double ty, double facing, rt::Callback<void()> then);
    void backRight();
    double viewW() const;
    double levelH() const;
    double levelW() const;
    bool low() const;
};

}  // namespace ent::p::monsters
