// The shots of the ordinary top-down monsters and of the boss Plum: the eye plant's bolt, the
// squirrels' nut and shuriken, the spider's web, the wind spirit's tornado, the mushrooms' spores
// and Plum's homing bolt. Each moves itself, tests the hero every update and ends by a time limit,
// a wall, a fade or a hit. Only the eye bolt and Plum's bolt stop at walls; the others fly over.
#pragma once

#include "ent/fx/BoltTrail.h"
#include "ent/z/Projectile.h"
#include "h2d/Bitmap.h"
#include "h3d/Vector.h"

namespace ent::z::projectiles {

// Hero test A: through the hero interface, the projectile as attacker with its weapon copy.
bool heroTestA(Projectile* p);
// Hero test B: the hero fighter's own hit test with the projectile as attacker.
bool heroTestB(Projectile* p);
// The speed of an era: the 2D past (and antik) eras, the present, the 3D era.
double eraSpeed(double past, double present, double futur);

class EyeBolt : public Projectile {
    QV_CLASS(EyeBolt, Projectile)
public:
    double cpt = 0;  // age in steps
    double ang = 0;

    void construct(const rt::Ref<Entity>& owner, bool ordinary, double x, double y, double ang);
    void update(double dt) override;
};

// A nut bounces three times, each hop half as high and 0.6 as fast; it hurts during the first two.
class Nut : public Projectile {
    QV_CLASS(Nut, Projectile)
public:
    double cpt = 0;  // bounce phase
    double ang = 0;
    rt::Ref<h2d::Bitmap> shadow;
    int32_t bounces = 0;
    double coeffZ = 0;
    rt::Ref<h3d::Vector> vr, R;

    void construct(const rt::Ref<Entity>& owner, double x, double y, double ang);
    void update(double dt) override;
    void remove() override;
};

class Shuriken : public Projectile {
    QV_CLASS(Shuriken, Projectile)
public:
    double cpt = 0;  // age in steps
    double ang = 0;
    rt::Ref<h2d::Bitmap> shadow;

    void construct(const rt::Ref<Entity>& owner, double x, double y, double ang);
    void update(double dt) override;
    void remove() override;
};

// Flies along its target angle, slowing, and fades over the last fifth of its animation.
class SpiderWeb : public Projectile {
    QV_CLASS(SpiderWeb, Projectile)
public:
    void construct(const rt::Ref<Entity>& owner, double x, double y);
    void update(double dt) override;
};

// Homes on the hero for 25 steps, flies on, and fades harmlessly after 55; its looping sound ends
// with it.
class Tornado : public Projectile {
    QV_CLASS(Tornado, Projectile)
public:
    double cpt = 0;
    double ang = 0;

    void construct(const rt::Ref<Entity>& owner, bool ordinary, double x, double y);
    void update(double dt) override;
    void remove() override;

    static constexpr const char* SOUND = "sfxBank/mobs/spirit_tornado.ogg";
};

// Hurts the hero once (in 2D only before 80 % of its animation), with its owner as attacker.
class Spore : public Projectile {
    QV_CLASS(Spore, Projectile)
public:
    double ang = 0;
    bool hitted = false;

    void construct(const rt::Ref<Entity>& owner, std::optional<bool> moving, double x, double y, double ang);
    void update(double dt) override;
};

// The hurt spore mushroom's harmless spores: an arc, then a puff.
class Spore2 : public Projectile {
    QV_CLASS(Spore2, Projectile)
public:
    double ang = 0;
    double zAcc = 0;
    rt::Ref<h3d::Vector> vr, R;

    void construct(const rt::Ref<Entity>& owner, double x, double y, double ang);
    void update(double dt) override;
};

// Aimed at the hero (plus offset / 10 radian), 1 % faster every update; bursts at a wall or on a hit.
class PlumBolt : public Projectile {
    QV_CLASS(PlumBolt, Projectile)
public:
    double acc = 1.01;
    rt::Ref<ent::fx::PlumBolt> fx;
    double ang = 0;

    void construct(const rt::Ref<Entity>& owner, double x, double y, double offset);
    void update(double dt) override;
    // The trail plays its last pieces out on its own; the bolt lets go of it.
    void remove() override;
    void explode();
};

}  // namespace ent::z::projectiles
