// The side-scrolling platform level (`map.PlatformLevel`): a 2D tile level with smaller cells, a
// side view's collision rule (ladder tops to stand on, lifts and pikes to pass), lifts and falling
// rocks built from its triggers, the lava surface's cells, a few levels' layer offsets, and the
// per-frame wind, lava boiling and water drops.
#pragma once

#include <vector>

#include "ent/p/objects/Lift.h"
#include "map/ZLevel2d.h"

namespace map {

class PlatformLevel : public ZLevel2d {
    QV_CLASS(PlatformLevel, ZLevel2d)
public:
    struct LavaCell {
        int32_t x = 0, y = 0;
    };
    struct WindFx {
        rt::Ref<h2d::Bitmap> b;
        double sp = 0, rot = 0;
    };
    struct Drop {
        rt::Ref<h2d::Bitmap> p;
        double sp = 0;
    };
    struct Point {
        double x = 0, y = 0;
    };

    std::vector<rt::Ref<ent::p::objects::Lift>> lift;
    double wind = 0;
    std::vector<LavaCell> lavaPos;
    std::vector<WindFx> windFxs;
    std::optional<std::vector<Point>> waterEmitter;
    double windpow = 0;
    std::vector<Drop> wdrop;

    void construct(rt::Value entry, rt::Value data);
    void init() override;
    void triggerAction(ent::Entity* e, Trigger& t) override;
    bool collide(double x, double y) override;
    void update(double dt) override;
    void addEntities() override;
    void dispose() override;

    void setWind(double strength);
    void addLeaf();
    void windUpdate(double dt);
    void waterUpdate(double dt);
    // The surface cells of a lava layer's values (keys x + y * width): lava with no lava above, and
    // lava on both sides by key (a row's first and last cells look into the next rows).
    static std::vector<LavaCell> lavaSurface(const std::vector<int>& values, int32_t width, int32_t height);
    struct LiftCell {
        int32_t cx = 0, cy = 0, size = 0;
    };
    // The lift of a trigger rectangle: its first "Lift" cell (columns outer, rows inner) and the
    // size h + v - 1 of the run right and down from it; the corner and size 0 without one.
    LiftCell liftOf(int32_t x, int32_t y, int32_t w, int32_t h) const;
    // Pixels per cell by era: 12 in the present, 7 otherwise.
    static int32_t cellSizeOf(int32_t era);
};

}  // namespace map
