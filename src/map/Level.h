// The base of every level (`Game.level`): the collision grid (a base kind and an overlay kind per
// cell), the triggers, the size in cells and the two drawing roots. It answers the movers'
// collision questions (point tests, push-out of a box, `recal` after a move, line of sight),
// fires the triggers every frame and finds paths on the grid. It draws nothing: the concrete
// levels fill the grid and the roots and override the virtual operations.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/Action.h"
#include "h2d/Layers.h"
#include "hxd/impl/PathFind.h"
#include "map/CollideKind.h"
#include "map/Trigger.h"
#include "rt/Array.h"
#include "rt/ClassDecl.h"

class Game;
namespace ent {
class Entity;
}
namespace h3d::scene {
class Object;
}

namespace map {

struct StartPoint {
    double x = 0, y = 0;
    std::optional<Direction> d;
};

using PathPoint = hxd::impl::PathPoint;  // a cell of a path

class Level : public rt::Object {
    QV_CLASS(Level, rt::Object)
public:
    // Columns of the versus fighting mode's stage.
    static inline int32_t SF_XMIN = 34;
    static inline int32_t SF_XMAX = 52;

    Game* game = nullptr;  // the game at construction
    rt::Ref<CollideTags> collideTag;    // the base kind of each cell, by cell key x + y * width
    rt::Ref<CollideTags> extraCollide;  // the overlay kind of each cell; No: no overlay
    rt::Value entry;                    // the level's row: id, kind, music, names, groupWith
    int32_t width = 0, height = 0;      // in cells
    rt::Ref<h2d::Layers> root2d;
    rt::Ref<h3d::scene::Object> root3d;
    int32_t cellSize = 0;  // pixels per cell
    bool debugCollide = false;
    std::vector<rt::Ref<Trigger>> triggers;  // in database order
    bool reload = false;                     // a rebuild keeps the entities it made before
    bool checkColHeight = false;             // entity-against-entity tests compare heights too
    bool disposed = false;                   // set by dispose

    // Trigger rows without an action, or whose action converts to null, are left out.
    void construct(rt::Value entry, rt::Ref<rt::Array> triggerRows);
    // Out of line: the 3D root's class is only declared here.
    Level();
    ~Level() override;
    // The level's name (`entry.id`).
    rt::String id() const;

    // ---- virtual operations, overridden by the concrete levels
    virtual bool set_debugCollide(bool on);
    virtual void init() {}
    // Loads ahead what the level's script will make (`classes`, the names its `new` expressions
    // give), so that no frame of play loads a model or draws a new kind of picture first. Called
    // once the script is loaded.
    virtual void preloadCreated(const std::vector<rt::String>&) {}
    virtual void setWingCollide(bool) {}
    // Sets the base kind of a cell inside the grid; outside, nothing.
    virtual void setCollide(int32_t x, int32_t y, const rt::String& kind);
    // Reacts to one trigger for one entity (the base: the level's own actions).
    virtual void triggerAction(ent::Entity* e, Trigger& t);
    virtual std::optional<StartPoint> getStartPoint(const rt::String&) { return std::nullopt; }
    // Removes the drawing roots from their parents; subclasses release the rest.
    virtual void dispose();
    // Whether the point is blocked: outside the grid, or a cell other than No or Disable.
    virtual bool collide(double x, double y);
    virtual bool hasFlag(int32_t) const { return false; }
    virtual void setFlag(int32_t) {}
    virtual void unsetFlag(int32_t) {}
    virtual void onResize() {}
    virtual void update(double) {}
    virtual void sync(double) {}
    virtual bool isCovered(int32_t, int32_t) { return false; }
    virtual double getHeight(double, double, double) { return 0.0; }
    virtual int32_t getLowHeight(int32_t, int32_t) { return 0; }
    // The kind standing in cell (cx, cy) for the entity, its overlay resolved; (px, py) is the
    // entity's position before its current move (the world map's boat rule reads it). Full
    // outside the grid.
    virtual CollideKind getCollideAt(ent::Entity* e, int32_t cx, int32_t cy, double px, double py);

    // ---- cell queries
    void setExtraCollide(int32_t x, int32_t y, const rt::String& kind);
    // The base kind at key x + y * width (no test of x and y alone: a negative x reads the end of
    // the row above); with `extra`, the overlay instead unless it is No. Null outside the arrays.
    CollideKind getCollideKind(int32_t x, int32_t y, bool extra = false) const;
    rt::String getCollide(int32_t x, int32_t y, bool extra = false) const {
        return collideKindName(getCollideKind(x, y, extra));
    }
    rt::String getCollideAtName(ent::Entity* e, int32_t cx, int32_t cy, double px, double py) {
        return collideKindName(getCollideAt(e, cx, cy, px, py));
    }
    // The level's own meaning of a Custom overlay.
    CollideKind handleCustom(ent::Entity* e, CollideKind kind) const;

    // ---- fine queries and push-out
    // Whether the point is blocked for the entity (null: for nobody in particular); with
    // `withEntities`, the colliding entities' boxes block too.
    bool fcollide(double x, double y, ent::Entity* e = nullptr, bool withEntities = false);
    // Pushes the entity out of cell (cx, cy); (px, py) is its position before the move. `part`
    // picks one edge of a two-edge kind (1 the horizontal, 2 the vertical). True when the cell
    // acted on it.
    bool checkCollide(ent::Entity* e, int32_t cx, int32_t cy, double px, double py, int32_t part = 0);
    // Pushes the entity's box out of the box (ax0, ay0)-(ax1, ay1), owned by `other` (null for a
    // cell). True when they overlapped (and, for an entity, both agreed to collide).
    bool collideBox(ent::Entity* e, ent::Entity* other, double ax0, double ay0, double ax1, double ay1, double px,
                    double py);
    // Resolves every collision of the entity after it moved by (dx, dy). True when anything
    // collided.
    bool recal(ent::Entity& e, double dx, double dy);
    // Whether nothing blocks the segment from (x1, y1) to (x2, y2) for the entity.
    bool hasSight(ent::Entity* e, double x1, double y1, double z1, double x2, double y2, double z2);

    // ---- triggers
    // Fires the triggers that the hero (or, for Up and Down, any entity) stands in; every frame.
    void checkTriggers();
    // Whether a step from (x0, y0) to (x1, y1) enters a door out of the level that (x0, y0) is not
    // in: a Goto or Goto2 trigger, an Event trigger whose armed handler changes the level, or a
    // Custom one whose function does (logic::Script::changesLevel). A knock-back stops short of
    // one (ent::Entity::knockBackStep): no blow carries the hero out of the level.
    bool entersExit(double x0, double y0, double x1, double y1) const;
    bool isExit(const Trigger& t) const;
    // The first Anchor trigger of that name; fails with "Missing anchor " + name.
    rt::Ref<Trigger> getAnchor(const rt::String& name) const;

    // ---- paths
    // A shortest four-way path from (sx, sy) to (tx, ty), without the start cell; none when the
    // start cannot reach the target. The entity decides what blocks.
    std::optional<std::vector<PathPoint>> getQuickPath(int32_t sx, int32_t sy, int32_t tx, int32_t ty,
                                                       ent::Entity* e = nullptr);

    // The era of the state's time period (Game::Era): 0 past, 1 present, 2 future.
    int32_t era() const;

    // True the first time a problem of that key is met in this level: a failure that would come
    // back every frame (a monster row that does not build) is reported once.
    bool firstReport(const std::string& key) { return reported_.insert(key).second; }

private:
    std::set<std::string> reported_;
    // The fine shape of a base kind at (fx, fy) inside its cell.
    static bool fineTest(CollideKind k, double fx, double fy);
    // Whether the entity passes the test of an entity-dependent overlay (HeroOnly, MobOnly,
    // NonActiveOnly, Over, Under); false without an entity.
    static bool overlayBlocks(CollideKind overlay, ent::Entity* e, bool mobOnlyTakesProjectiles);
    // Whether checkColHeight keeps the two entities apart (heights 1.3 or more apart).
    bool heightApart(const ent::Entity& o, double z) const;
    bool slopeStep(ent::Entity& e, CollideKind k, int32_t cx, int32_t cy);
    void fastTrip(double x, double y, bool dark);
    void checkpoint(Trigger& t);
};

}  // namespace map
