// Vadid's power in the top-down mode (`ent.z.fx.VadidPower`): at levels 0 and 1 the heavy ally
// falls from high above a point ahead of the caller and lands with a shake and a shockwave: a ring
// that spreads from him, wounds every fighter it reaches once and calls the power hook of every
// level object it reaches; at level 1 five smaller rings burst around him. Level 2 hands over to the
// summoning. Each ring keeps its own hit list and lives on after Vadid has left, until its own
// callbacks end. Nothing holds the object but its callbacks on the game's queue.
#pragma once

#include <optional>
#include <vector>

#include "ent/EntityKind.h"
#include "ent/z/fx/AllyFx.h"
#include "game/Sprite3d.h"
#include "h2d/Bitmap.h"
#include "h3d/parts/Particles.h"


namespace ent::z::fx {

// One shockwave: the ring (a bitmap in 2D, a model in 3D), its hit list and its dust.
class VadidRing : public rt::Object {
    QV_CLASS(VadidRing, rt::Object)
public:
    struct Dust {
        rt::Ref<h2d::BatchElement> bmp;
        double sp = 0, a = 0;
    };
    double radius = 1, x = 0, y = 0;
    std::vector<rt::Ref<Entity>> hits;
    rt::Ref<h2d::Bitmap> ring;      // 2D, while shown
    rt::Ref<Sprite3d> model;        // 3D, while shown
    rt::Ref<h2d::SpriteBatch> dustBatch;
    std::vector<Dust> dust;
    rt::Ref<h3d::parts::Particles> parts;
    bool ended = false;  // every callback of the ring is over
};

class VadidPower : public rt::Object {
    QV_CLASS(VadidPower, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    int32_t level = 0;
    rt::Ref<Npc> vadid;
    std::vector<rt::Ref<Entity>> hitted;  // smashed by the 3D fall
    bool isTactics = false;
    rt::Callback<void()> onEnd;
    rt::Ref<AllyFx> fx;
    std::vector<rt::Ref<VadidRing>> rings;  // every shockwave made, in order

    void construct(const rt::Ref<Entity>& owner, int32_t level, std::optional<bool> isTactics,
                   rt::Callback<void()> onEnd, double x, double y, double rotation);
    void powerPlay2D();
    void powerPlay3D();
    double getHeight(double x, double y);
    void vadidHit();
    // Whether a ring of radius r centred on (x, y) reaches e (never the hero, nor a fighter that
    // cannot be hit).
    bool checkHit(Entity* e, double x, double y, double r);
    // The circle against a box (u, v: the centre relative to the box's owner).
    static bool circleBox(double u, double v, double xMin, double yMin, double xMax, double yMax, double r);
    rt::Ref<VadidRing> powerFx2D(std::optional<double> radius, double x, double y);
    rt::Ref<VadidRing> powerFx3D(std::optional<double> radius, double x, double y);

private:
    void landed2D();
    void levelRings(bool is3D);
    // One step of a ring's strike with centre (cx, cy) and reach R.
    void ringStrike(VadidRing& ring, double cx, double cy, double R, bool is3D);
};

}  // namespace ent::z::fx
