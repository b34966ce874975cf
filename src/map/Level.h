// Stand-in for the level base until the levels land: it reads its size, flags, triggers and a
// collision layer from its database rows, gives start points from the anchors among its triggers
// and tests boxes against its walls. It draws nothing and holds no entities.
#pragma once

#include <optional>
#include <vector>

#include "game/Action.h"
#include "h2d/Layers.h"
#include "map/Trigger.h"

namespace ent {
class Entity;
}


namespace map {

struct StartPoint {
    double x = 0, y = 0;
    std::optional<Direction> d;
};

class Level : public rt::Object {
    QV_CLASS(Level, rt::Object)
public:
    rt::Value entry;  // the level entry row; its `id` is the level's identifier
    rt::Value data;   // the level data row of the time period
    int32_t width = 0, height = 0;
    int32_t cellSize = 0;
    std::vector<Trigger> triggers;
    rt::Ref<h2d::Layers> root2d;  // the 2D root the camera places; empty in the stand-in
    std::vector<uint8_t> walls;  // one per cell, row by row: 1 solid
    rt::Ref<rt::Array> collideTag;  // null until init
    bool reload = false;
    bool debugCollide = false;
    bool disposed = false;

    void construct(rt::Value entry, rt::Value data);
    rt::String id() const;
    virtual void init();
    virtual std::optional<StartPoint> getStartPoint(const rt::String& anchor);
    virtual void dispose();
    // Bits 0 to 9 of the data row's flags.
    bool hasFlag(int bit) const;
    void setFlag(int bit);
    void unsetFlag(int bit);
    void set_debugCollide(bool b) { debugCollide = b; }
    virtual void onResize() {}
    virtual void update(double) {}
    virtual void sync(double) {}
    // Whether the entity's collision box, moved by (dx, dy), overlaps a wall. The stand-in does not
    // push out: on no overlap it moves the entity there and answers false.
    bool recal(ent::Entity& e, double dx, double dy);
    bool isSolid(int x, int y) const;
};

}  // namespace map
