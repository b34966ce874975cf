// The boss Plum (`ent.z.monsters.Plum`, "ZPlum", "ZPlum2"): she hovers over an arena (the last
// anchor named "zoneBoss1…" in profile 1, "zoneBoss2…" otherwise), lobs bombs at free cells, shoots
// bolts, jumps from cell to cell, raises a shield and calls rocks down. One class plays four
// profiles; the level script starts her, moves her between them and ends the fight.
#pragma once

#include <vector>

#include "ent/z/Mob.h"

namespace h2d {
class Anim;
class Tile;
}  // namespace h2d

namespace map {
class Trigger;
}

namespace ent::z::monsters {

class Plum : public Mob {
    QV_CLASS(Plum, Mob)
public:
    int32_t profil = 1;
    int32_t healthLevel = 1;  // profile 1's damage bracket, 1 (fresh) to 4
    double maxLife = 0;
    rt::Ref<h2d::Anim> shield;
    std::vector<rt::Ref<h2d::Tile>> shieldTiles, shieldEclateTiles;
    double timerShield = 5;  // frame units until the shield rises; 0 while it is up
    double blupShield = 1.1, blupShieldFactor = -1;

    // Draws of `searchTarget` before it falls back to a walk over the arena's cells.
    static constexpr int MAX_DRAWS = 400;

    void construct(const rt::String& kind, const rt::Value& profile, double x, double y);

    void update(double dt) override;
    void remove() override;
    bool collideWith(Entity* other) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool checkPowerHit(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    bool heroCollide() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    void set_wkind(WeaponKind k);
    struct Point {
        double x = 0, y = 0;
    };
    // A free cell of the arena, claimed by no bomb's destination and no bomb rock.
    Point searchTarget();
    void shoot();
    void jump(double x, double y, double height);
    void throwRocks();
    void testShield(Entity* attacker);
    void launchMultiBomb();

    bool shieldUp() const { return timerShield <= 0; }
    // The arena's anchor for the current profile; null when the level has none.
    rt::Ref<map::Trigger> arena() const;
    // Bombs of a volley: 6, 4, healthLevel + 4 or 0 by profile, halved in game mode 0.
    static int32_t volleyCount(int32_t profil, int32_t healthLevel, bool mode0);
    // Profile 1's bracket for a life: 4 below a quarter, 3 below half, 2 below three quarters.
    static int32_t bracketOf(double life, double maxLife);
    // The cells of the multi-bomb row, from (m, o) along (dx, dy), stopping at the arena's edge
    // (bounds included) and skipping blocked cells; `blocked` answers for a cell's centre.
    template <class Blocked>
    static std::vector<Point> rowCells(int32_t m, int32_t o, int32_t dx, int32_t dy, int32_t ax, int32_t ay,
                                       int32_t aw, int32_t ah, bool mode0, Blocked blocked) {
        std::vector<Point> r;
        int32_t last = mode0 ? 5 : 9;
        for (int32_t j = 1; j <= last; j++) {
            int32_t cx = m + j * dx, cy = o + j * dy;
            if (cx < ax || cx > ax + aw || cy < ay || cy > ay + ah) break;
            if (blocked(cx + 0.5, cy + 0.5)) continue;
            r.push_back({cx + 0.5, cy + 0.5});
        }
        return r;
    }

private:
    bool mode0() const;
    bool heroDown() const;
    bool inAir();
    void faceHeroX();
    void pauseThenJump(double extra);
    void afterHurt();
    bool claimed(double x, double y) const;
    bool freeCell(double x, double y) const;
};

}  // namespace ent::z::monsters
