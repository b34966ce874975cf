// The tactics unit base: construction, cells, greying, the damage rule, hurt, heal, death and the
// small life bars. The exchanges of blows are in FighterAttack.cpp.
#include "ent/t/Fighter.h"

#include <algorithm>
#include <cmath>

#include "ent/fx/Explode.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Dialog.h"
#include "ui/MenuKit.h"
#include "ui/TacticsLifeBar.h"
#include "ui/UI.h"

// Runs a tactics unit's life on the board apart from the blows it deals. Construction registers it
// with the controller and makes three small bars, which follow the sprite until removal takes both
// away. A blow enters at tHurt, which lowers life at once through doDamage and then lets the
// number and bars catch up in timed callbacks. When life is 0, the last of these queues the unit
// in tabDeathEnCours. die then either explodes it at once or opens its last words first, and
// leaveDeathQueue clears deathEnCours when that death is over.
QV_REFLECT(ent::t::Fighter, "ent.t.Fighter") {
    b.field("uid", &ent::t::Fighter::uid);
    b.field("moveDist", &ent::t::Fighter::moveDist);
    b.field("defenseType", &ent::t::Fighter::defenseType);
    b.field("played", &ent::t::Fighter::played);
    b.field("pSide", &ent::t::Fighter::pSide);
    b.field("hitCoeff", &ent::t::Fighter::hitCoeff);
    b.field("pushed", &ent::t::Fighter::pushed);
    b.field("stillFreezing", &ent::t::Fighter::stillFreezing);
    b.field("hasAnimEnd", &ent::t::Fighter::hasAnimEnd);
    b.field("oldLife", &ent::t::Fighter::oldLife);
    b.method("get_px", &ent::t::Fighter::get_px);
    b.method("get_py", &ent::t::Fighter::get_py);
    b.method("set_px", &ent::t::Fighter::set_px);
    b.method("set_py", &ent::t::Fighter::set_py);
    b.method("set_played", &ent::t::Fighter::set_played);
    b.method("setDir", &ent::t::Fighter::setDir);
}

namespace ent::t {

namespace fighter_impl {
namespace {

rt::Ref<h2d::Font> miniFont() {
    auto loader = hxd::Res::get_loader();
    rt::String path("extra/font/mini.fnt");
    if (!loader || !loader->exists(path)) return nullptr;
    return loader->loadCache<hxd::res::BitmapFont>(path)->toFont();
}

// A number that rises over a unit for 50 frame steps, then goes.
void rise(Game* g, const rt::Ref<h2d::HtmlText>& t) {
    // The counter sits in a shared cell because the callback holds its captures by value and must
    // go on counting from one call to the next. At 0.15 a step the text climbs about 7.5 units
    // before it is removed.
    auto left = makeCell(50.0);
    g->event->waitUntil([t, left](double dt) {
        t->set_y(t->y - 0.15 * dt);
        left->value -= dt;
        if (left->value > 0) return false;
        t->remove();
        return true;
    });
}

}  // namespace
}  // namespace fighter_impl

void sfx(const char* path, Entity* e) { Sfx::playIfPresent(rt::String(path), e); }

void Fighter::construct(const EntityKind& kind, double x, double y) {
    oldLife = 0;
    pushed = false;
    stillFreezing = false;
    hitCoeff = 0.5;
    played = false;
    moveDist = 3;
    Super::construct(kind, x, y);
    uid = _UID++;
    auto* ia = game ? game->tacticsIA.get() : nullptr;
    if (ia) ia->fighters.push_back(rt::Ref<Fighter>(this));
    // hitCoeff is the share of the attack animation that must pass before a blow lands or a shot
    // leaves. With 10 frames, the hero strikes once the current frame exceeds 4, a unit with the
    // default 0.5 once it exceeds 5.
    if (kind.tag == EntityKind::EHero)
        hitCoeff = 0.4;
    else if (isNpc("Deza"))
        hitCoeff = 0.55;
    auto root = game && game->level ? game->level->root2d : nullptr;
    auto bar = [&](int color, int layer) {
        auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(color, 8, 2));
        if (root) root->addChildAt(b, layer);
        b->set_visible(false);
        return b;
    };
    // Dark red is the full-width background, bright red shows life draining away and green shows
    // the life left. Green lies one layer higher, so bright red is visible only where life has
    // just been lost.
    blife = bar(0x6F0000, Const::LAYER_HERO + 1);
    mlife = bar(0xF41B1B, Const::LAYER_HERO + 1);
    flife = bar(0x83CE33, Const::LAYER_HERO + 2);
}

bool Fighter::isMob(const char* name) const { return kind.tag == EntityKind::EMob && kind.name == rt::String(name); }
bool Fighter::isNpc(const char* name) const { return kind.tag == EntityKind::ENpc && kind.name == rt::String(name); }

// doDamage asks this of the unit being hit, not of the attacker, so the factor changes damage
// taken. A unit without pSide is never scaled.
bool Fighter::takesModeFactor() const {
    return pSide && (kind.tag == EntityKind::EHero || kind.tag == EntityKind::ENpc || isMob("TDalkin") ||
                     isMob("TDemonFriend"));
}

// A null result is meaningful: die takes it as a kind without last words and skips both the dialog
// and the death animation.
rt::String Fighter::lastWordsKey() const {
    static const std::pair<const char*, const char*> npcs[] = {{"Deza", "Deza"}, {"Vadid", "Vadid"}, {"Rariza", "Rariza"}};
    static const std::pair<const char*, const char*> mobs[] = {
        {"TBadDemonFriend", "Poutros2"}, {"TDalkin", "Dalkin"}, {"TDemonFriend", "Poutros"}, {"TGreatPriest", "Magus"}};
    for (auto& [n, k] : npcs)
        if (isNpc(n)) return rt::String(k);
    for (auto& [n, k] : mobs)
        if (isMob(n)) return rt::String(k);
    return rt::String();
}

void Fighter::update(double dt) {
    Super::update(dt);
    if (!sprite) return;
    for (auto* b : {blife.get(), mlife.get(), flife.get()})
        if (b) {
            // Centres the 8-wide bar over a 16-wide cell. A unit in column 3, row 2 has its sprite
            // at (3.5, 3), so the bar starts at x 52 in a cell spanning 48 to 64, and at y 32, the
            // cell's top edge.
            b->set_x(sprite->x * 16 - 4);
            b->set_y(sprite->y * 16 - 16);
        }
}

void Fighter::remove() {
    Super::remove();
    for (auto* b : {blife.get(), mlife.get(), flife.get()})
        if (b) b->remove();
    // Drops the reference to another unit, so that a removed unit does not keep its former target
    // alive.
    target = nullptr;
    auto* ia = game ? game->tacticsIA.get() : nullptr;
    if (!ia) return;
    auto& f = ia->fighters;
    f.erase(std::remove(f.begin(), f.end(), rt::Ref<Fighter>(this)), f.end());
}

void Fighter::release() {
    releaseCallbacks();
    // A looping animation without an end replaces the end callback of an animation in progress.
    if (sprite) sprite->play(rt::String("stand"));
}

void Fighter::releaseCallbacks() {
    Super::releaseCallbacks();
    target = nullptr;
}

// Wraps a given end callback so that hasAnimEnd is true while that end is awaited. The flag is
// cleared before the given callback runs, because that callback may itself call play with a new
// end and set the flag again.
void Fighter::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    if (options && options->onEnd) {
        hasAnimEnd = true;
        auto given = std::move(options->onEnd);
        rt::Ref<Fighter> self(this);
        options->onEnd = [self, given] {
            self->hasAnimEnd = false;
            if (given) given();
        };
    }
    Super::play(name, std::move(options));
}

// These four convert between cells and sprite positions. set_px(3) puts the sprite at 3.5, which
// truncates back to 3; set_py(2) puts it at 3, and get_py takes 1 off to give 2. All of them need
// a sprite.
int32_t Fighter::get_px() const { return rt::clampToInt(std::trunc(sprite->x)); }
int32_t Fighter::get_py() const { return rt::clampToInt(std::trunc(sprite->y)) - 1; }
int32_t Fighter::set_px(int32_t c) {
    sprite->set_x(c + 0.5);
    return c;
}
int32_t Fighter::set_py(int32_t r) {
    sprite->set_y(r + 1);
    return r;
}

// The flag is stored even when there is no animation to tint. Clearing it removes the colour
// matrix altogether, which brings back the plain colours.
bool Fighter::set_played(bool b) {
    if (sprite && sprite->anim) {
        if (b) {
            auto m = h3d::Matrix::I();
            m->colorSaturation(-0.8);
            m->colorContrast(0.1);
            sprite->anim->set_colorMatrix(m);
        } else
            sprite->anim->set_colorMatrix(nullptr);
    }
    return played = b;
}

// A direction packs two steps, each stored plus 1: the row step above the low two bits, the column
// step in them. So 6 gives column +1, row 0 and angle 0, while 9 gives column 0, row +1 and a
// quarter turn.
void Fighter::setDir(int32_t dir) {
    targetRotation = std::atan2(double((dir >> 2) - 1), double((dir & 3) - 1));
    set_rotation(targetRotation);
}

rt::Ref<h2d::HtmlText> Fighter::getText(const rt::String& text, const rt::Ref<h2d::Sprite>& parent) {
    rt::Ref<h2d::Sprite> p = parent;
    if (!p && game) p = game->sfx;
    auto t = rt::create<h2d::HtmlText>(fighter_impl::miniFont(), p);
    t->set_textColor(0x4B3129);
    t->set_lineSpacing(-1);
    if (!text.isNull()) t->set_text(text);
    return t;
}

void Fighter::showBars(bool v) {
    for (auto* b : {blife.get(), mlife.get(), flife.get()})
        if (b) b->set_visible(v);
}

// Draws fresh random numbers on each call, so two calls with the same units can differ, and a
// result obtained here does not foretell what doDamage will deal. An attacker without a weapon has
// a critical chance of 0.
logic::tactics::Damage Fighter::calculDamage(Fighter* attacker, double coef) {
    double spread = hxd::Math::srand(0.2);
    double roll = hxd::Math::random();
    double crit = attacker->weapon ? attacker->weapon->criticsChance : 0;
    return logic::tactics::damage(attacker->stats().attack, stats().defense, crit, coef, spread, roll);
}

// Keeps the former life in oldLife for the draining bar, then lowers life, never below 0. The
// returned damage is not cut to the life that was left: a hit of 12 on a unit with 5 leaves 0 but
// still reports 12.
logic::tactics::Damage Fighter::doDamage(Fighter* attacker, double coef) {
    auto r = calculDamage(attacker, coef);
    r.dmg = logic::tactics::modeScaled(r.dmg, takesModeFactor() && game && game->logic ? game->logic->getDamages() : 1.0);
    oldLife = life;
    life = std::max(0, rt::clampToInt(life - r.dmg));
    return r;
}

double Fighter::tHurt(Fighter* attacker, double coef) {
    rt::Ref<Fighter> self(this);
    auto* ia = game->tacticsIA.get();
    // Remembers the pSide unit of the exchange, whichever end of the blow it is on. When neither
    // unit has pSide, lastTarget keeps its earlier value.
    if (ia) {
        if (pSide)
            ia->lastTarget = self;
        else if (attacker->pSide)
            ia->lastTarget = rt::Ref<Fighter>(attacker);
    }
    sfx("sfxBank/mobs/default_hurt.wav", this);
    auto r = doDamage(attacker, coef);
    if (game->scroll) game->scroll->shake(self, r.crit ? 1.0 : 0.5, 0.3);
    auto root = game->level ? game->level->root2d : nullptr;
    int cs = game->level ? game->level->cellSize : 16;
    auto num = getText(ui::kit::str(rt::clampToInt(r.dmg)));
    num->set_textColor(r.crit ? 0xFF0000 : 0xFFFFFF);
    num->set_x((std::trunc(sprite->x) + 0.5) * cs - num->get_textWidth() * 0.5);
    num->set_y((std::trunc(sprite->y) - 1.5) * cs);
    if (root) root->addChildAt(num, Const::LAYER_HERO + 1);
    // Only adds to the pending fame. The exchange shows it later through playFame, so a blow and
    // its counter-attack add up first.
    if (game->ui)
        game->ui->nbFameEnAttente =
            rt::clampToInt(double(game->ui->nbFameEnAttente) + logic::tactics::fame(r.dmg, isMob("TLieutenant"), attacker->pSide));
    fighter_impl::rise(game, num);
    setDir(hxd::Direction::from(attacker->sprite->x - sprite->x, attacker->sprite->y - sprite->y));
    sprite->set_colorAdd(rt::create<h3d::Vector>(255, 255, 255, 1));
    event->wait(0.05, [self] { self->sprite->set_colorAdd(nullptr); });
    if (ia && ia->tacticsLifeBar) ia->tacticsLifeBar->maj(rt::Ref<Fighter>(attacker), self);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        self->showBars(true);
        // The floor of 1 keeps the divisions below valid when the maximum life is 0, and being a
        // double it makes them fractional.
        double max = std::max(1, self->stats().life);
        self->flife->set_scaleX(self->life / max);
        auto shown = makeCell(self->oldLife);
        // Green jumps to the new life while bright red runs down to it by 2 life points a step.
        // From 30 to 20 of 40, green is at 0.5 and red goes from 0.75 to 0.5 in about 5 steps. A
        // hit of 0 ends on the first call.
        self->game->event->waitUntil([self, shown, max](double dt) {
            if (shown->value <= self->life) {
                self->mlife->set_scaleX(self->life / max);
                self->game->event->wait(0.5, [self] {
                    self->showBars(false);
                    auto* ia = self->game->tacticsIA.get();
                    // Death is only queued here, not played, so that deaths can follow one
                    // another. A survivor returns to standing only if it is still in its hurt
                    // animation, so that another animation begun meanwhile is not cut off.
                    if (self->life <= 0) {
                        if (ia && !self->dying) ia->tabDeathEnCours.push_back(self);
                    } else if (self->sprite->get_currentAnim() == rt::String("hurt"))
                        self->play(rt::String("stand"));
                });
                return true;
            }
            self->mlife->set_scaleX(shown->value / max);
            shown->value -= 2 * dt;
            return false;
        });
    };
    play(rt::String("hurt"), o);
    return r.dmg;
}

// Life rises at once and stops at the maximum, while the green number appears after the spell
// animation and shows the full amount. Healing 25 at 90 of 100 gives 100 and still displays 25.
void Fighter::isHealed(int32_t amount) {
    life = std::min(life + amount, stats().life);
    auto* ia = game->tacticsIA.get();
    auto deza = ia ? ia->getDeza() : nullptr;
    sfx("sfxBank/heal.ogg", deza.get());
    auto root = game->level ? game->level->root2d : nullptr;
    int cs = game->level ? game->level->cellSize : 16;
    rt::Ref<Fighter> self(this);
    auto done = [self, amount, root, cs] {
        auto num = self->getText(ui::kit::str(amount));
        num->set_textColor(0x00FF00);
        num->set_x((self->get_px() + 0.5) * cs - num->get_textWidth() * 0.5);
        num->set_y((self->get_py() - 0.5) * cs);
        if (root) root->addChildAt(num, Const::LAYER_HERO + 1);
        fighter_impl::rise(self->game, num);
        self->play(rt::String("stand"));
    };
    auto loader = hxd::Res::get_loader();
    rt::String path("past/tactics/dezaSpell.png");
    if (!loader || !loader->exists(path)) {
        done();
        return;
    }
    auto a = rt::create<h2d::Anim>(loader->loadCache<hxd::res::Image>(path)->toTile()->split(), 15);
    a->loop = false;
    a->setPos(sprite->x * 16 + 8 - 32, sprite->y * 16 - 32);
    if (root) root->addChildAt(a, Const::LAYER_HERO + 1);
    // A plain pointer is captured because a counted reference held by the animation's own callback
    // would keep the animation alive through itself.
    h2d::Anim* raw = a.get();
    a->onAnimEnd = [raw, done] {
        rt::Ref<h2d::Anim> keep(raw);
        keep->onAnimEnd = nullptr;
        keep->remove();
        done();
    };
}

void Fighter::leaveDeathQueue() {
    auto* ia = game ? game->tacticsIA.get() : nullptr;
    if (!ia) return;
    // Takes out one entry at most. A unit that die reached without its being queued has none, yet
    // the flag below is still cleared.
    auto& q = ia->tabDeathEnCours;
    auto it = std::find(q.begin(), q.end(), rt::Ref<Fighter>(this));
    if (it != q.end()) q.erase(it);
    ia->deathEnCours = false;
}

void Fighter::die() {
    // A unit dies once: the great priest's last words can reach units already queued, whose
    // queue entry then only waits for that death to end.
    if (game->hero && game->hero->life < 1) return;
    if (dying) {
        if (isRemoved()) leaveDeathQueue();
        return;
    }
    // Set before anything else can lead back here, such as the priest's closing dialog, which
    // calls die on the other monsters.
    dying = true;
    rt::Ref<Fighter> self(this);
    auto* ia = game->tacticsIA.get();
    // From here on attack no longer lets this unit step in front of a neighbour.
    if (isMob("TDalkin") && ia) ia->dalkinProtect = false;
    rt::String key = lastWordsKey();
    rt::String words = key.isNull() ? rt::String() : ui::kit::text("lastWords", key.utf8().c_str());
    if (words.isNull()) {
        rt::create<fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.3);
        remove();
        leaveDeathQueue();
        return;
    }
    bool priest = isMob("TGreatPriest");
    if (priest && ia) ia->magusDeath();
    // The dialog may close much later, so the callback holds the controller by a counted reference
    // and first asks whether it is still running.
    rt::Ref<logic::TacticsIA> keep(ia);
    auto onClose = [self, priest, keep] {
        if (!logic::TacticsIA::running(keep.get())) return;
        if (priest) {
            auto& m = keep->monsters;
            m.erase(std::remove(m.begin(), m.end(), self), m.end());
            // Walks a copy, since the deaths started in the loop may change the monsters list.
            auto copy = m;
            for (auto& u : copy)
                if (!u->isMob("TGreatPriest")) {
                    u->sprite->set_dir(9);
                    u->die();
                }
            self->leaveDeathQueue();
            return;
        }
        self->playDeath();
    };
    if (game->logic)
        game->logic->openDialog(words, onClose, this, ui::DialogOptions{});
    else
        onClose();
}

// Holds its place in the death queue throughout: animation, half a second of pause, then a fade of
// 0.05 a step, about 20 steps from full opacity. Only after remove does it leave the queue, so the
// next death starts with this unit gone.
void Fighter::playDeath() {
    rt::Ref<Fighter> self(this);
    // Directions 1 and 9 face straight up and down the board; such a unit is turned to face left
    // before its death animation.
    if (sprite->dir == 1 || sprite->dir == 9) sprite->set_dir(4);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        sfx("sfxBank/mobs/default_hurt.wav", self.get());
        self->event->wait(0.5, [self] {
            self->event->waitUntil([self](double dt) {
                double a = self->sprite->get_alpha() - 0.05 * dt;
                self->sprite->set_alpha(a);
                if (a > 0) return false;
                self->remove();
                self->leaveDeathQueue();
                return true;
            });
        });
    };
    play(rt::String("death"), o);
}

}  // namespace ent::t
