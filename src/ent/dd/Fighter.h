// The brawler's fighter base (`ent.dd.Fighter`): the attack box, the depth test between two
// fighters and the brawler's own damage operation `ddHurt`. Positions are x along the level, y the
// depth on the floor and the sprite's z the height, all in tiles.
#pragma once

#include "ent/FighterBase.h"

namespace h2d::col {
class Bounds;
}

namespace ent::dd {

class Fighter : public FighterBase {
    QV_CLASS(Fighter, FighterBase)
public:
    double Q = 0;  // timing factor of the animations and air physics
    int32_t hitCount = 0;
    rt::Ref<h2d::col::Bounds> attackBounds;  // relative to the position; zero width: no attack
    rt::Ref<rt::Object> debugAttack;

    void construct(const EntityKind& kind, double x, double y);

    // The height is the jump's or the throw's, never the floor's.
    void setZ() override {}
    void init() override;
    // ---- virtual operation added
    virtual void ddHurt(Entity* attacker, int32_t hits, double pushBack = 0, bool fall = false) {}

    // Depths closer than 0.4 (0.6 against a box), strictly.
    bool inHitZone(Entity* other) const;
    // -1 facing left, +1 facing right.
    int facing() const;
    void face(int32_t dir);
    // Turns to face the attacker: left when it stands at a smaller x.
    void faceTo(Entity* other);
    // The debug drawing of the attack box on the HUD's debug layer (over the level), redrawn at the
    // box's place; `show` false removes it.
    void drawAttackBox(bool show);
    // The knock-back: pushed away from the side faced, by push × f × dt, f falling from 0.5 by
    // dt/60 a step, until f < 0 or the move fails.
    void knockBack(double push);
    // A chance of p per sixtieth of a second: random / Game.dt < p.
    bool chance(double p) const;
    // A whole number in [0, n).
    static int32_t randomInt(int32_t n);
    // Empties a box: its right edge on its left edge. A box of no width (or less) strikes nothing.
    static void empty(h2d::col::Bounds& b);
    static bool isEmpty(const h2d::col::Bounds& b);
    // Sets the box for facing right, mirrored about x = 0 when facing left.
    void setAttack(double x0, double x1, double y0, double y1);
    void sound(const char* path);
    bool isBox() const;

protected:
    void releaseCallbacks() override;
};

// Whether the entity is a brawler monster of that kind name.
bool isMobKind(const Entity* e, const char* name);

}  // namespace ent::dd
