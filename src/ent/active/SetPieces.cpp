// The sewers' gem and stele, the pirates' rocks and the coin block.
#include "ent/active/SetPieces.h"

#include <cmath>

#include "ent/Drop.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ObjectSound.h"
#include "hxd/snd/Channel.h"
#include "ent/fx/Explode.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace ent::active {

// Runs four objects that mostly answer to the hero's touch or to a script. The gem and the stele
// are linked only through the inventory item "SewersGem": touching the gem gives it, and the stele
// uses it up after a flight that locks the hero. That flight and the block's wobble are waits that
// go on over many frames, so their end results, such as activation, come later than the touch that
// began them.
QV_REFLECT(ent::active::SewersGem, "ent.active.SewersGem") { b.field("t", &SewersGem::t); }
QV_REFLECT(ent::active::SewersStele, "ent.active.SewersStele") { b.field("playing", &SewersStele::playing); }
QV_REFLECT(ent::active::PirateRocks, "ent.active.PirateRocks") {}
QV_REFLECT(ent::active::MarioBlock, "ent.active.MarioBlock") {
    b.field("count", &MarioBlock::count);
    b.field("wait", &MarioBlock::wait);
}

// ---- gem

void SewersGem::construct(const rt::String& id_, double x, double y) {
    t = 0;
    Active::construct(rt::String("SewersGem"), x, y, id_);
    collideBounds->set(-0.5, -1.5, 0.5, -0.5);
    set_isCollide(false);
    sprite->set_currentSpeed(0.5);
    // An active gem has already been taken, as update marks it active when the hero picks it up.
    if (isActive()) remove();
}

void SewersGem::update(double dt) {
    rt::Ref<SewersGem> keep(this);  // removed below, maybe its last reference
    Active::update(dt);
    // The gem bobs by a tenth of a tile, one swing in about 90 sixtieths.
    sprite->set_z(std::sin(t) * 0.1);
    t += dt * 0.07;
    if (!isActive() && game && game->hero && collide(game->hero.get())) {
        activate(true);
        remove();
        if (game->logic) game->logic->getItem(rt::String("SewersGem"), [] {}, false);
    }
}

// ---- stele

void SewersStele::construct(const rt::String& id_, double x, double y) {
    playing = false;
    Active::construct(rt::String("SewersStele"), x, y, id_);
    collideBounds->set(-0.5, -2, 0.5, -1);
    set_isCollide(false);
}

void SewersStele::update(double dt) {
    Active::update(dt);
    // A dead hero does not start the sequence (it would restart at once after a death).
    if (isActive() || playing || !game || !game->hero || !game->heroApi || !game->logic || game->heroApi->isDead()) return;
    // The top-down hero never reports ground under it: there, a hero not jumping stands.
    bool standing = game->mode == 1 ? game->heroApi->get_onGround() : !game->heroApi->isJumping();
    if (standing && game->logic->hasItem(rt::String("SewersGem")) && collide(game->hero.get())) {
        // The item stays in the inventory until arrive, so without this flag each following frame
        // would start the flight again.
        playing = true;
        playFx();
    }
}

void SewersStele::playFx() {
    playSound(this, "sfxBank/gem_fly.wav");
    // The gem is drawn with the gem object's own frames.
    gem = rt::create<Sprite>(EntityKind::active(rt::String("SewersGem")));
    gem->set_isLevelOver(true);
    double cell = game && game->level && game->level->cellSize > 0 ? game->level->cellSize : 16;
    // Eleven pixels in tiles: 0.6875 with cells of 16.
    double y0 = sprite->y - 11 / cell;
    gem->set_x(sprite->x);
    gem->set_y(y0);
    gem->play(rt::String("move"));
    if (game->heroApi) game->heroApi->setLock(true);
    rt::Ref<SewersStele> self(this);
    rt::Ref<Sprite> g = gem;
    event->waitUntil([self, g, y0](double s) {
        double top = y0 - 5;
        // Each sixtieth covers a tenth of the distance left, so the top is approached but not met;
        // hence the 0.01 margin. The 5 tiles take about 59 steps.
        g->set_y(g->y + (top - g->y) * 0.1 * s);
        if (std::abs(top - g->y) >= 0.01) return false;
        // The flight is nested waits: the rise, half a second at the top, then a fall at a steady
        // 0.1 tiles per sixtieth, about 50 steps.
        self->event->wait(0.5, [self, g, y0] {
            self->event->waitUntil([self, g, y0](double s) {
                g->set_y(g->y + s * 0.1);
                if (!(g->y > y0)) return false;
                self->arrive(y0);
                return true;
            });
        });
        return true;
    });
}

void SewersStele::arrive(double y0) {
    Game* g = game;
    if (g->heroApi && g->heroApi->isDead()) {
        // A dead hero leaves the stele ready again, without the gem left lying where it fell.
        playing = false;
        if (gem) gem->remove();
        gem = nullptr;
        return;
    }
    gem->set_y(y0);
    if (g->logic) g->logic->useItem(rt::String("SewersGem"));
    gem->remove();
    gem = nullptr;
    activate(true);
    playSound(this, "sfxBank/put_gem.wav");
    if (g->heroApi) g->heroApi->setLock(false);
    // The hook is optional: a level script without on_active is left alone.
    if (g->script && g->script->hasMethod(rt::String("on_active"))) g->script->call(rt::String("on_active"), {}, [] {});
}

void SewersStele::remove() {
    Active::remove();
    // Removed in mid-flight, the stele takes the separately created gem sprite with it.
    if (gem) gem->remove();
}

void SewersStele::releaseCallbacks() {
    Active::releaseCallbacks();
    gem = nullptr;
}

// ---- pirate rocks

void PirateRocks::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
}

void PirateRocks::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("impact")) {
        rt::create<fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.3);
        playSound(this, "sfxBank/mobs/dd_pirateRocks.wav");
        // The script goes on at once, without waiting for the explosion to finish.
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

// ---- coin block

void MarioBlock::construct(const rt::String& id_, double x, double y) {
    wait = 0;
    count = 5;
    Active::construct(rt::String("MarioBlock"), x, y, id_);
    collideBounds->set(-0.6, -2, 0.6, -0.4);
    hitBounds->set(-0.6, -0.4, 0.6, 0.1);
}

void MarioBlock::update(double dt) {
    Active::update(dt);
    // Counted in sixtieths: after a hit, the block ignores the hero for a quarter of a second.
    wait -= dt;
    if (wait > 0 || isActive() || !game || !game->hero) return;
    if (!hit(game->hero.get())) return;
    wait = 15;
    // The block gives five coins. The fifth brings count to 0, and deform activates the block when
    // its wobble ends, after which update returns early.
    count--;
    deform();
    auto drop = rt::create<Drop>(DropKind{DropKind::Gold, 1}, sprite->x, sprite->y - 2);
    drop->zAcc -= 0.2;
    event->wait(0.5, [drop] {
        // The coin may be gone within the half second, so it is looted only if still there.
        if (!drop->isRemoved()) drop->loot();
    });
}

void MarioBlock::deform() {
    // Three phases advance together. a stretches the width, c lifts the block by up to a quarter
    // tile, and b starts at -2, so the height stretches 4 sixtieths later and for half a wave
    // only.
    auto a = makeCell(0.0), b = makeCell(-2.0), c = makeCell(0.0);
    MarioBlock* self = this;
    event->waitUntil([self, a, b, c](double s) {
        // At 0.5 per sixtieth, 2 pi is passed after 13 steps, within the 15 that update waits
        // before the next hit.
        if (a->value > 2 * M_PI) {
            self->sprite->setScale(1);
            if (self->count == 0) self->activate(true);
            return true;
        }
        self->sprite->set_z(std::sin(c->value) * 0.25);
        if (b->value >= 0 && b->value <= M_PI) self->sprite->set_scaleY(1 + 0.2 * std::sin(b->value));
        self->sprite->set_scaleX(1 + 0.2 * std::sin(a->value));
        a->value += s * 0.5, b->value += s * 0.5, c->value += s * 0.5;
        return false;
    });
}

}  // namespace ent::active
