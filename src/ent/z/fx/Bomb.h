// Bombs of the top-down mode (`ent.z.fx.Bomb`): a fuse of 2 seconds, then a cross of flames whose
// arms stop at walls, set off other bombs, destroy solid monsters and hurt every fighter they
// reach once. A bomb may be thrown (`launched`), kicked along by the hero's sword or a rat, and
// comes as a creeper's invisible bomb (`CreeperBomb`) and as the larger `DynamiteBomb`.
#pragma once

#include <vector>

#include "ent/Actionable.h"

namespace h2d {
class Anim;
class Tile;
}  // namespace h2d

namespace ent {
class FighterBase;
}

namespace ent::z::fx {

class Bomb : public Actionable {
    QV_CLASS(Bomb, Actionable)
public:
    int32_t ix = 0, iy = 0;
    std::vector<rt::Ref<Entity>> collideList;
    double time = 0;
    std::optional<std::vector<rt::Ref<h2d::Anim>>> explode;  // the flame pieces playing; none before
    int32_t maxDist = 0;
    std::vector<rt::Ref<h2d::Tile>> explTiles;
    std::vector<rt::Ref<h2d::Tile>> crossBomb;
    double speed = 0;
    bool isMoving = false;
    std::vector<rt::Ref<FighterBase>> hitList;
    bool isDynamite = false;
    double destX = 0, destY = 0;
    double lvx = 0, lvy = 0;
    bool isPlum = false;
    double distanceLanched = 0;

    // Every piece drawn, as (k, x, y) in tiles, for tests and the pictures.
    struct Piece {
        int32_t k;
        int32_t x, y;
    };
    std::vector<Piece> drawn;

    void construct(bool creeper, bool isPlum, double x, double y);

    void update(double dt) override;
    // Also takes away the flames still playing and the target marker.
    void remove() override;
    bool collideWith(Entity* other) override;
    void heroHit() override;
    // ---- virtual operations added
    virtual void line(int32_t k, double x, double y);
    virtual void doExplode(std::optional<int32_t> fromDir = std::nullopt);

    bool exploded() const { return explode.has_value(); }
    void checkCollides();
    void pushed(int32_t dir);
    void launched(bool fast, double destX, double destY);

    // The hero's bomb actions on the hero entity: one bomb on the tile, when free; a line of up to
    // 8 thrown bombs along the facing (returns the distances thrown to, for tests).
    static void putBomb(Entity* hero, double x, double y);
    static std::vector<int32_t> launchBomb(Entity* hero);

protected:
    // The piece's picture and where it goes, for the variants.
    rt::Ref<h2d::Anim> addPiece(int32_t k, double px, double py);
    // Removes what the bomb shows beside its sprite: the target marker and the flame pieces.
    void removeShown();
    // Whether the hero stands in the flame piece the bomb's sprite is placed on.
    bool heroInFlame(Entity& hero);
    void releaseCallbacks() override;
    rt::Ref<h2d::Anim> cross;  // the target marker of a lobbed bomb
};

class CreeperBomb : public Bomb {
    QV_CLASS(CreeperBomb, Bomb)
public:
    void construct(double x, double y);
};

class DynamiteBomb : public Bomb {
    QV_CLASS(DynamiteBomb, Bomb)
public:
    void construct(double x, double y);
    void line(int32_t k, double x, double y) override;
    void doExplode(std::optional<int32_t> fromDir = std::nullopt) override;
};

}  // namespace ent::z::fx
