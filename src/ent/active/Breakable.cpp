// The bush: its boxes from the picture, and the cut by the limit-break sword's projectiles.
#include "ent/active/Breakable.h"

#include "ent/active/ActiveKit.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::Breakable, "ent.active.Breakable") {}

void Breakable::construct(const rt::String& kind, const rt::String& id_, double x, double y) {
    Active::construct(kind, x, y, id_, rt::Value());
    bool bush = kind == rt::String("BlockingBush");
    if (era() != RestrictTime::Futur) {
        auto t = sprite->getCurrentTile();
        // Sizes are in cells of 16 pixels. A picture 32 wide gives w = 2, which moves the sprite
        // right by 0.5 so that it covers whole cells; without a picture one cell is assumed.
        double w = t ? t->width / 16.0 : 1, h = t ? t->height / 16.0 : 1;
        sprite->set_x(sprite->x + (w - 1) / 2);
        // The bush can be overlapped from behind: at 2 cells high its boxes start at -0.8 and not
        // at -2.
        double top = bush ? -h + 1.2 : -h;
        collideBounds->set(-w / 2, top, w / 2, 0);
        hitBounds->set(-w / 2, top, w / 2, 0);
    } else if (bush) {
        sprite->set_x(sprite->x + 0.5);
        sprite->set_y(sprite->y - 1);
    }
    if (game && game->level && game->level->id() == rt::String("SylvesForest")) sprite->set_x(sprite->x - 0.5);
}

void Breakable::activate(bool a) {
    // An active bush is a cut one, so it goes without playing the cut.
    if (a) Active::remove();
}

bool Breakable::hit(Entity* other, std::optional<double> x, std::optional<double> y, std::optional<double> z,
                    std::optional<bool> flag) {
    // The base class settles the contact first, and its answer is returned in every case, cut or
    // not.
    bool touched = Entity::hit(other, x, y, z, flag);
    if (!touched || !other || !other->isKind(EntityKind::EProjectile)) return touched;
    // The projectile tag is read after the kind check, as it has meaning for projectiles alone.
    auto p = other->kind.projectile.tag;
    if (p != ProjectileKind::PSwordLimit && p != ProjectileKind::PSwordLimit2) return touched;
    // A second blade arriving while the cut plays changes nothing.
    if (sprite->get_currentAnim() == rt::String("active")) return touched;
    if (akind == rt::String("BlockingBush")) kit::sound(*this, "sfxBank/break_branches.wav");
    Sprite::PlayOptions o;
    o.loop = false;
    // Keeps the bush alive until its animation ends, when it is removed and then its script runs.
    rt::Ref<Breakable> self(this);
    o.onEnd = [self] {
        self->remove();
        if (self->script) self->script([] {});
    };
    play(rt::String("active"), o);
    return touched;
}

}  // namespace ent::active
