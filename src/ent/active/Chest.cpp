// The chest: the content's lookup (card, item, "Something", unknown), the era's boxes and facing,
// the twinkle, and the opening with its fade.
#include "ent/active/Chest.h"

#include <cmath>

#include "cdb/Index.h"
#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace chest_impl {
namespace {

// Gives a null string when the row has no "id" or when that id is not a string.
rt::String rowId(const rt::Value& row) {
    rt::Value v = rt::getField(row, rt::String("id"));
    return v.isString() ? v.asString() : rt::String();
}

// Edges are offsets from the sprite's position, so a yMax of 0 puts the bottom edge level with the
// sprite's own y.
void box(h2d::col::Bounds& b, double x0, double y0, double x1, double y1) {
    b.xMin = x0, b.yMin = y0, b.xMax = x1, b.yMax = y1;
}

}  // namespace
}  // namespace chest_impl

QV_REFLECT(ent::active::Chest, "ent.active.Chest") {
    b.field("item", &Chest::item);
    b.field("card", &Chest::card);
}

// An item name starting with a lower-case letter is tried as a card id first. If no card row
// resolves, the first letter is capitalised and the name becomes an item: "potion" without a card
// is kept as "Potion". When a card is found, the item field keeps the lower-case name and
// content() gives the card precedence.
void Chest::construct(const rt::String& kind, const rt::String& item_, const rt::String& id_, double x, double y) {
    using namespace chest_impl;
    Active::construct(kind, x, y, id_, rt::Value());
    rt::String it = item_;
    if (!it.isNull() && it.length() > 0 && it.charCodeAt(0) >= 'a' && it.charCodeAt(0) <= 'z') {
        card = Data::card ? Data::card->resolve(rt::Value(it), true) : rt::Value();
        if (card.isNull()) {
            std::string u = it.utf8();
            // Only 'a' to 'z' get here, so changing one byte cannot split a multi-byte UTF-8
            // character.
            u[0] = char(u[0] - 'a' + 'A');
            it = rt::String(u);
        }
    }
    item = it;
    int mode = game ? game->mode : 0;
    if (era() != RestrictTime::Futur) {
        if (mode == Game::Platform) {
            box(*collideBounds, -0.7, -1.4, 0.7, 0);
            box(*hitBounds, -0.7, -1.4, 0.7, 0);
        } else {
            box(*collideBounds, -0.4, -0.6, 0.4, 0);
        }
        // Speed 0 marks the chest as idle; update() starts the twinkle only in that state.
        sprite->set_currentSpeed(0);
    } else {
        if (mode != Game::Platform) sprite->set_y(sprite->y - 0.5);
        set_rotation(M_PI / 2);
        targetRotation = M_PI / 2;
        initBounds(1, 1, 1, 1, true);
        sprite->set_scaleX(1.25);
        sprite->set_scaleY(1.25);
        // The final angle depends on the neighbourhood: an obstacle 1.5 to the left gives 0,
        // otherwise one 1.5 to the right gives pi, otherwise pi/2 stays. With both sides blocked
        // the left one wins.
        double r = M_PI / 2;
        if (game && game->level) {
            if (game->level->fcollide(sprite->x - 1.5, sprite->y, this))
                r = 0;
            else if (game->level->fcollide(sprite->x + 1.5, sprite->y, this))
                r = M_PI;
        }
        set_rotation(r);
        targetRotation = r;
    }
    if (isFalse() && game && game->level && game->level->id() == rt::String("SylvesForest")) {
        sprite->set_blendMode(Sprite::BlendMode::AlphaLight);
        sprite->set_alpha(0.5);
        Sprite::PlayOptions o;
        o.loop = false;
        Sprite* s = sprite.get();
        o.onEnd = [s] {
            s->set_currentSpeed(0);
            s->set_currentFrame(0);
        };
        play(rt::String("move"), o);
        set_isCollide(false);
    }
}

// A false chest drops the change here, so isActive() is not altered through this method.
void Chest::setActive(bool a) {
    if (isFalse()) return;
    Active::setActive(a);
}

// Activating takes the chest out at once, without animation or content. Deactivating undoes an
// opening, and does nothing on a chest that is not active. Alpha must go back to 1 because the
// fade in finish() ends below 0, and "active" at speed 0 holds the opening animation at its start.
void Chest::activate(bool a) {
    if (isFalse()) return;
    if (a) {
        Active::remove();
        return;
    }
    if (!isActive()) return;
    setActive(false);
    Entity::add();
    set_isCollide(true);
    sprite->set_alpha(1);
    Sprite::PlayOptions o;
    o.speed = 0.0;
    o.loop = false;
    play(rt::String("active"), o);
}

void Chest::update(double dt) {
    Active::update(dt);
    if (era() == RestrictTime::Futur || sprite->get_currentSpeed() != 0) return;
    // With dt = 1 the draw is a whole number from 0 to 999 and only 0 to 9 go on, a 1 % chance for
    // that step.
    int32_t bound = rt::clampToInt(std::trunc(dt * 1000));
    int32_t r = bound > 0 ? int32_t(hxd::Math::random() * bound) : 0;
    if (r > 9) return;
    Sprite::PlayOptions o;
    o.loop = false;
    Sprite* s = sprite.get();
    o.onEnd = [s] {
        s->set_currentSpeed(0);
        s->set_currentFrame(0);
    };
    play(rt::String("move"), o);
}

// The order matters. A script rules out "Something", and without one any unrecognised name gives
// "Something" as long as that row exists. A leading '_' keeps a name from being reported as
// unknown: "_x" with a script gives ScriptOnly.
Chest::Content Chest::content() const {
    using namespace chest_impl;
    if (!card.isNull()) return Content::Card;
    if (!Data::itemRow(item).isNull()) return Content::Item;
    if (!script && !Data::itemRow(rt::String("Something")).isNull()) return Content::Something;
    if (!item.isNull() && !(item.length() > 0 && item.charCodeAt(0) == '_')) return Content::Unknown;
    return script ? Content::ScriptOnly : Content::Empty;
}

// True does not mean that the chest opened: it is also returned for a chest already active or a
// hero on the wrong side, and then neither callback runs.
bool Chest::heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
    if (isFalse()) return false;
    if (isActive()) return true;
    // In this era, outside platform mode, the hero must stand on the side the chest faces.
    if (era() == RestrictTime::Futur && game && game->mode != Game::Platform && game->hero &&
        getDirTo(game->hero.get()) != sprite->dir)
        return true;
    if (onStart) onStart();
    // Set before the animation starts, so a second press during the opening stops at the
    // isActive() test and cannot give the content twice.
    setActive(true);
    auto loader = hxd::Res::get_loader();
    rt::String p("sfxBank/open_chest.wav");
    if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), this);
    Sprite::PlayOptions o;
    o.speed = 1.7;
    o.loop = false;
    // The reference keeps the chest alive until the animation's end callback has run.
    rt::Ref<Chest> self(this);
    o.onEnd = [self, onEnd] { self->give(onEnd); };
    play(rt::String("active"), o);
    return true;
}

void Chest::give(rt::Callback<void()> onEnd) {
    using namespace chest_impl;
    rt::Ref<Chest> self(this);
    // Passed on as the continuation, so the fade and the script start only once the item or
    // message step calls it.
    rt::Callback<void()> next = [self, onEnd] { Chest::finish(*self, onEnd); };
    logic::Logic* lg = game ? game->logic.get() : nullptr;
    switch (content()) {
        case Content::Card:
            if (lg) lg->getItem(rt::String(), next, true, rowId(card));
            return;
        case Content::Item:
            if (lg) lg->getItem(rowId(Data::itemRow(item)), next);
            return;
        case Content::Something:
            if (lg) lg->getItem(rt::String("Something"), next);
            return;
        case Content::Unknown:
            if (lg) lg->announce(rt::String("Unknown item '") + item + rt::String("'"), next);
            return;
        case Content::ScriptOnly: next(); return;
        case Content::Empty: {
            // Without a text entry, the key "empty_chest" itself is shown.
            rt::Value t = Texts::DATA ? Texts::DATA->get(rt::String("empty_chest")) : rt::Value();
            if (lg) lg->announce(t.isString() ? t.asString() : rt::String("empty_chest"), next);
            return;
        }
    }
}

void Chest::finish(Active& a, rt::Callback<void()> onEnd) {
    rt::Ref<Active> self(&a);
    // Fades by 0.03 per unit of s: from alpha 1 with s = 1, the 34th call drops below 0 and
    // removes the entity. The script or onEnd below does not wait for this.
    a.event->waitUntil([self](double s) {
        double al = self->sprite->get_alpha() - 0.03 * s;
        self->sprite->set_alpha(al);
        if (al < 0) {
            self->remove();
            return true;
        }
        return false;
    });
    if (a.script)
        a.script(onEnd ? onEnd : Continuation([] {}));
    else if (onEnd)
        onEnd();
}

}  // namespace ent::active
