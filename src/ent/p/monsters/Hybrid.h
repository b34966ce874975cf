// The final boss on foot, in the climbing shaft "PFinalBoss": it teleports in, stands facing the
// hero and draws its attacks from a bag of five (two charges, star bolts, meteors, the scrolling
// laser); the fifth hit in a row during the hero's time stop makes it teleport away. Its death
// assembles its armoured flying form on screen and takes the game to "SFinalBoss" with the hero's
// life (HybridAttacks.cpp holds the attacks, HybridTransform.cpp the death).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ent/p/Mob.h"

#include "h2d/Bitmap.h"
#include "hxd/snd/Channel.h"

namespace ent::p::monsters {

class Hybrid : public Mob {
    QV_CLASS(Hybrid, Mob)
public:
    struct LandingPoint {
        double x = 0;   // a column's centre
        int32_t y = 0;  // the row of the solid cell the feet rest on
    };
    struct Piece {
        rt::Ref<h2d::Bitmap> b;
        bool lock = false;
        double x = 0, y = 0;     // while flying: relative to the camera, in pixels
        int32_t dx = 0, dy = 0;  // once attached: offset from the body
        double opacity = 0, white = 1;
    };

    int32_t hits = 0;
    bool transformed = false;
    rt::Ref<hxd::snd::Channel> chanLaser;
    std::vector<int32_t> S;
    int32_t attack = -1;  // the number `Special` carries

    // The transformation's images, kept for the pictures and tests.
    rt::Ref<h2d::Bitmap> body, flash;
    std::vector<Piece> pieces;
    double growth = 0, whiteness = 1;
    int32_t flashSteps = 0;  // steps of the flash's growth so far

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void die() override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void remove() override;

    void set_wkind(WeaponKind k);
    // Enters `Special` carrying the attack number n.
    void special(int32_t n);
    double getDY();
    std::optional<LandingPoint> getLandingPoint(bool allowNearHero = true);
    void teleport();
    void charge();
    void starBolts();
    void meteors();
    void transform();
    void scrollSpeed();
    void setS();

    // The camera's climbing speed the scrolling laser gives, for tests.
    double cameraSpeed = 0;
    // The casting sequence's keeping at its anchor, cleared by the departure.
    std::shared_ptr<bool> depart_follow;

protected:
    void releaseCallbacks() override;

private:
    bool dead() const { return state == MobState::Dead; }
    void faceHero();
    void dash(std::shared_ptr<int32_t> count);
    // The common frame of the three casting sequences.
    void cast(int32_t which, rt::Callback<void()> casting);
    void anchor(int32_t which, double& x, double& y);
    void depart();
    void appear(rt::Callback<void()> then);
    void hoverAndPower();
    void flashAndBody();
    void arrive(size_t i);
};

}  // namespace ent::p::monsters
