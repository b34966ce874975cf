// Mine carts and their rails. Rails are cells of the level (collision kind "Custom" or
// "NonActiveOnly", the overlay read first); `MineCart` is boarded with the action button, steered
// while it stands, rolls on its own (turning where the track turns, reversing at dead ends,
// stopping before a "Bridge" cell) and is left with confirm or attack. `CrossRail` rewrites its
// four neighbours by state name; `NewRail` is laid by the level script ("ok", "spawn");
// `MissingRail` is picked up as an item.
#pragma once

#include "ent/active/Active.h"

namespace map {
class Level;
}

namespace ent::active {

namespace rails {
// Turns of a direction code (1 up, 4 left, 6 right, 9 down); clockwise as seen on screen.
constexpr int32_t clockwise(int32_t d) { return (2 - (d >> 2)) | ((d & 3) << 2); }
constexpr int32_t counterClockwise(int32_t d) { return (d >> 2) | (8 - ((d & 3) << 2)); }
constexpr int32_t reverse(int32_t d) { return (8 - (d & ~3)) | (2 - (d & 3)); }
constexpr int32_t stepX(int32_t d) { return (d & 3) - 1; }
constexpr int32_t stepY(int32_t d) { return (d >> 2) - 1; }
// A cell is track when its kind, the overlay read first, is "Custom" or "NonActiveOnly".
bool isRail(const map::Level& level, int32_t c, int32_t r);
bool isBridge(const map::Level& level, int32_t c, int32_t r);
// The neighbour kinds (left, right, up, down) a switch state writes; false for an unknown name.
bool switchCells(const rt::String& state, const char* out[4]);
}  // namespace rails

class MineCart : public Active {
    QV_CLASS(MineCart, Active)
public:
    bool moving = false;
    double speed = 0;   // tiles per sixtieth
    double timeFx = 0;  // sixtieths until the rolling sound starts again
    bool playingSfx = false;

    void construct(const rt::String& kind, const rt::String& id, double x, double y);
    void update(double dt) override;
    bool collideWith(Entity* other) override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;

    void chooseDirection();
    void testStop();
    // The cart's cell: column trunc(x), row trunc(y - 0.5).
    int32_t cellX() const;
    int32_t cellY() const;

private:
    bool tryLeave();
    bool railAhead(int32_t d);
};

class CrossRail : public Active {
    QV_CLASS(CrossRail, Active)
public:
    bool stateDefaut = false;
    rt::String skinActif, skinPassif, currentState;

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void activate(bool a) override;

private:
    void markOwnCell();
};

class NewRail : public Active {
    QV_CLASS(NewRail, Active)
public:
    void construct(const rt::String& kind, const rt::String& id, double x, double y);
    void activate(bool a) override;
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;

private:
    void lay();
};

class MissingRail : public Active {
    QV_CLASS(MissingRail, Active)
public:
    double t = 0;

    void construct(const rt::String& id, double x, double y);
    void update(double dt) override;
};

}  // namespace ent::active
