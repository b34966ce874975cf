// The dynamite: falling in, pushing with crushing, the blast and the replacement at the start.
#include "ent/active/Dynamite.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/active/ActiveKit.h"
#include "ent/z/fx/Bomb.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::Dynamite, "ent.active.Dynamite") {
    b.field("explode", &Dynamite::explode);
    b.field("startX", &Dynamite::startX);
    b.field("startY", &Dynamite::startY);
    b.field("waitHeroGoOut", &Dynamite::waitHeroGoOut);
    b.method("doExplode", &Dynamite::doExplode);
}

// The stored start place is where doExplode builds the replacement, however far this one has been
// pushed since.
void Dynamite::construct(const rt::String& kind, const rt::String& id_, double x, double y) {
    Active::construct(kind, x, y, id_, rt::Value());
    startX = x;
    startY = y;
    initBounds(1.8, 1.51, 2, 1.4);
    persist = false;
    explode = false;
    // A height above zero is what makes update run the fall, so a new dynamite begins to drop from
    // the moment it is built, at one unit of height per unit of dt.
    sprite->set_z(50);
    waitHeroGoOut = false;
}

void Dynamite::releaseCallbacks() {
    Active::releaseCallbacks();
    replacement = nullptr;
}

void Dynamite::update(double dt) {
    if (sprite->get_z() > 0) {
        Entity* hero = game ? game->hero.get() : nullptr;
        // This return also skips the base update, so a dynamite that appeared under the hero stays
        // hidden, passable and at full height until he is at least 1.5 away.
        if (waitHeroGoOut && hero && getDistTo(hero) < 1.5) return;
        waitHeroGoOut = false;
        set_isCollide(true);
        sprite->set_visible(true);
        double z = sprite->get_z() - dt;
        if (z <= 0) {
            // The height is clamped to exactly 0 because powerAction and the waiter of "fall"
            // compare with 0 and would miss a negative value.
            z = 0;
            if (hero && getDistTo(hero) < 10) {
                if (game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.8, 0.4);
                kit::sound(*this, "sfxBank/break_box.wav");
            }
        }
        sprite->set_z(z);
    }
    Active::update(dt);
}

bool Dynamite::powerAction(const rt::String& power, int32_t level, Continuation next) {
    if (power == rt::String("Vadid") && sprite->get_z() == 0) doExplode();
    return Active::powerAction(power, level, next);
}

bool Dynamite::pushAction(double t) {
    Entity* hero = game ? game->hero.get() : nullptr;
    if (!hero || !game->level) return false;
    int32_t d = hero->getDirTo(this);
    // Up to 0.25 the answer is false, from there to 0.7 it is true without movement, and past 0.7
    // the move is tried.
    if (t <= 0.7) return t > 0.25;
    int32_t f = hero->sprite->dir;
    double o = f == 9 ? 1 : 0.5;
    int32_t cx = rt::clampToInt(std::trunc(sprite->x)) + kit::stepX(f), cy = rt::clampToInt(std::trunc(sprite->y - o)) + kit::stepY(f);
    if (game->level->getCollide(cx, cy, true) == rt::String("NonActiveOnly")) return false;
    double step = 0.05 * game->dt;
    double mx = kit::stepX(d) * step, my = kit::stepY(d) * step;
    if (!move(mx, my)) return t > 0.25;
    auto fighters = game->fighters;
    for (auto& fi : fighters) {
        if (fi->isKind(EntityKind::EHero) || fi->isRemoved()) continue;
        if (fi->isKind(EntityKind::EMob)) {
            const rt::String& k = fi->kind.name;
            if (k == rt::String("ZBombRock") || k == rt::String("ZBombRockPlum") || k == rt::String("ZDynamiteRock"))
                continue;
        }
        if (!collide(fi.get())) continue;
        // The dynamite has already moved, so collide tests its new position. A touched fighter is
        // shoved by the same step and dies only if it cannot move.
        if (!fi->move(mx, my)) fi->die();
    }
    return false;
}

void Dynamite::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("fall")) {
        sprite->set_z(20);
        sprite->set_visible(true);
        rt::Ref<Dynamite> self(this);
        // update lowers the height, and this waiter fires once it reaches 0. The base handler
        // below receives onEnd at once, without waiting for the landing.
        event->waitUntil([self](double) {
            if (self->sprite->get_z() != 0) return false;
            kit::sound(*self, "sfxBank/break_box.wav");
            if (self->game && self->game->scroll) self->game->scroll->shake(rt::Ref<Entity>(self.get()), 1.2, 0.4);
            return true;
        });
    }
    Active::scriptSpecial(name, args, onEnd);
}

void Dynamite::doExplode() {
    if (explode) return;
    // Removal may drop the last outside reference, and the members are still read below.
    rt::Ref<Dynamite> keep(this);
    Active::remove();
    explode = true;
    rt::create<z::fx::DynamiteBomb>(sprite->x, sprite->y - (collideBounds->xMax - collideBounds->xMin));
    auto next = rt::create<Dynamite>(akind, id, startX, startY);
    replacement = next;
    double z = next->sprite->get_z();
    // The overlap with the hero is tested as if the new dynamite already lay on the ground; its
    // height is put back afterwards so that it still falls.
    next->sprite->set_z(0);
    if (game && game->hero && next->collide(game->hero.get())) {
        next->set_isCollide(false);
        next->sprite->set_visible(false);
        next->waitHeroGoOut = true;
    }
    next->sprite->set_z(z);
}

}  // namespace ent::active
