/*
 * Runs a laboratory fighter's life outside its moves: joining the controller's list, filling its
 * time gauge, taking blows and leaving. A blow enters through tHurt or tHurtCombo, which take a
 * lock on the controller, roll the damage, lower life and start a hurt reaction. That lock comes
 * back through endHurtNow or, if removal cuts the hurt animation short, through remove. The flag
 * hurtPending ties the two ends together, so code that changes the animation has to go through
 * play. Free functions hold the damage arithmetic apart from the random rolls.
 */
#include "ent/l/Fighter.h"

#include <algorithm>
#include <cmath>

#include "ent/l/Ally.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Font.h"
#include "h2d/HtmlText.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"

namespace ent::l {

QV_REFLECT(ent::l::Fighter, "ent.l.Fighter") {
    b.field("ia", &Fighter::ia);
    b.field("speed", &Fighter::speed);
    b.field("name", &Fighter::name);
    b.field("timeBattle", &Fighter::timeBattle);
    b.field("isAttaking", &Fighter::isAttaking);
    b.field("uid", &Fighter::uid);
    b.field("hitDY", &Fighter::hitDY);
    b.field("jumping", &Fighter::jumping);
    b.field("electrified", &Fighter::electrified);
    b.method("miss", &Fighter::miss);
    b.method("getHitFrame", &Fighter::getHitFrame);
}

namespace {

rt::Ref<h2d::Font> fighterFont(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
}

rt::Ref<h3d::Vector> fighterVec(double x, double y, double z, double w = 1) { return rt::create<h3d::Vector>(x, y, z, w); }

// Pixels per tile, used to turn sprite positions, which are in tiles, into places on the level; 16
// stands in when there is no level or its size is not positive.
int32_t fighterCell(Game* g) { return g && g->level && g->level->cellSize > 0 ? g->level->cellSize : 16; }

}  // namespace

int32_t oppositeDir(int32_t d) {
    // A code packs a step as (dy + 1) * 4 + (dx + 1), so 1 and 9 are the two vertical steps, 4 and
    // 6 the two horizontal ones.
    switch (d) {
        case 1: return 9;
        case 9: return 1;
        case 4: return 6;
        case 6: return 4;
        default: return d;
    }
}

// Attack 20 against defence 5 gives r = 30 * 0.5 / 15 = 1 and a base of 20. Attack 10 against
// defence 30 gives r = 0.25, whose square is lifted to 0.2, so the base is 2.
double baseDamage(int32_t attack, int32_t defense) {
    double r = (double(attack) + 10) * 0.5 / (double(defense) + 10);
    return std::max(r * r, 0.2) * attack;
}

rt::Value statsRow(const char* column, const rt::String& id) {
    if (!Data::stats || !Data::stats->all) return rt::Value();
    for (auto& row : Data::stats->all->items) {
        rt::Value v = rt::getField(row, rt::String(column));
        if (v.isString() && v.asString() == id) return row;
    }
    return rt::Value();
}

rt::Value firstOf(const rt::Value& row, const char* column) {
    if (row.isNull()) return rt::Value();
    auto list = rt::getField(row, rt::String(column)).as<rt::Array>();
    return list && !list->items.empty() ? list->items[0] : rt::Value();
}

void takeWeapon(Fighter& f, const rt::Value& row) {
    // A null row leaves the fighter's weapon figures as they were, while a row without weapons
    // sets the critical chance to 0.
    if (row.isNull()) return;
    f.weapon = firstOf(row, "weapons");
    f.criticsChance = f.weapon.isNull() ? 0 : rt::getField(f.weapon, rt::String("criticsChance")).toFloat();
    f.defenseType = rt::getField(row, rt::String("defenseType")).toInt();
}

void Fighter::construct(const EntityKind& k, double x, double y) {
    jumping = false;
    electrified = false;
    hitDY = 1.0;
    uid = 0;
    isAttaking = false;
    speed = 0.05;
    FighterBase::construct(k, x, y);
    // The number is drawn from a shared counter, so it follows the order in which fighters are
    // constructed.
    uid = UIDGEN++;
    ia = game ? game->laboModeIA : nullptr;
    firstPos = {sprite ? sprite->dir : 0, x, y};
    // Feet and body boxes of a one-tile figure, for the run's touch test and the projectiles.
    initBounds(0.6, 0.5, 0.7, 1.0);
    // The controller's list holds a reference to the fighter until remove() erases it.
    if (ia) ia->fighters.push_back(rt::Ref<Fighter>(this));
    timeBattle = 500;
}

bool Fighter::isNamed(EntityKind::Tag t, const char* n) const { return kind.tag == t && kind.name == rt::String(n); }

double Fighter::iceArmorTimer() const {
    auto* a = dynamic_cast<const Ally*>(this);
    return a ? a->timerIceArmor : 0;
}
double Fighter::boosterTimer() const {
    auto* a = dynamic_cast<const Ally*>(this);
    return a ? a->timerBooster : 0;
}
double Fighter::firePowerTimer() const {
    auto* a = dynamic_cast<const Ally*>(this);
    return a ? a->timerFirePower : 0;
}

// The waiting loops of the moves poll this to stop once the game has another controller or this
// one is disposed.
bool Fighter::inBattle() const { return ia && !ia->isDisposed && game && game->laboModeIA == ia; }

rt::Ref<h2d::HtmlText> Fighter::getText(const rt::String& text, rt::Ref<h2d::Sprite> parent) {
    auto t = rt::create<h2d::HtmlText>(fighterFont("extra/font/mini.fnt"), parent);
    t->set_textColor(0x4B3129);
    t->set_lineSpacing(-1);
    if (!text.isNull()) t->set_text(text);
    return t;
}

void Fighter::floatText(const rt::Ref<h2d::Sprite>& t, int layer) {
    if (game && game->level && game->level->root2d) game->level->root2d->add(t, layer);
    if (!game || !game->event) return;
    // The countdown lives in a cell because the closure must keep it between ticks; over 50 units
    // of dt the text climbs about 7.5 pixels.
    auto timer = makeCell<double>(50);
    game->event->waitUntil([t, timer](double dt) {
        t->setPos(t->x, t->y - 0.15 * dt);
        if (timer->value <= 0) {
            t->remove();
            return true;
        }
        timer->value -= dt;
        return false;
    });
}

void Fighter::flash() {
    sprite->set_colorAdd(fighterVec(255, 255, 255, 1));
    Fighter* self = this;  // the fighter's own queue: it runs only while the fighter lives
    event->wait(0.05, [self] { self->sprite->set_colorAdd(nullptr); });
}

void Fighter::animHealMana(int32_t amount, bool mana) {
    int c = fighterCell(game);
    auto t = getText(rt::String(std::to_string(amount).c_str()));
    t->setPos(sprite->x * c - t->get_textWidth() * 0.5, (sprite->y - 1) * c);
    t->set_textColor(mana ? 0x2E8AE6 : 0x5CE62E);
    floatText(t, Const::LAYER_HERO + 1);
}

int32_t ruleDamage(int32_t attack, int32_t defense, double u, bool crit, double factor, bool iceArmour, bool firePower) {
    double base = baseDamage(attack, defense);
    double spread = base * u;
    double total = base + spread;
    // With base 20 and u = 0.1 the plain total is 22 and the critical one 55; ice armour then
    // makes 55 * 2 / 3, rounded up to 37.
    if (crit) total = std::trunc((base + spread) * 2.5);
    if (iceArmour) factor = factor * 2 / 3;
    if (firePower) factor = factor * 1.5;
    return rt::clampToInt(std::ceil(total * factor));
}

int32_t robotShare(int32_t dmg) { return rt::clampToInt(std::ceil(dmg * 0.1)); }
int32_t partyShare(int32_t dmg, double difficulty) { return rt::clampToInt(std::ceil(dmg * difficulty)); }

DamageResult Fighter::calculDamage(Fighter* attacker, double factor) {
    // Called on the fighter being hit: the defence and the ice armour are its own, while the
    // attack, critical chance and fire power come from the attacker.
    double u = hxd::Math::srand(0.2);
    bool crit = hxd::Math::random() < attacker->criticsChance;
    return {crit, ruleDamage(attacker->stats.attack, stats.defense, u, crit, factor, isAlly() && iceArmorTimer() > 0,
                             attacker->isAlly() && attacker->firePowerTimer() > 0)};
}

DamageResult Fighter::doDamage(Fighter* attacker, double factor) {
    DamageResult r = calculDamage(attacker, factor);
    if (isRobot())
        r.dmg = robotShare(r.dmg);
    else
        r.dmg = partyShare(r.dmg, game && game->logic ? game->logic->getDamages() : 1.0);
    // The comparison stops life at 0, which update() and endHurtNow() read as death.
    life = r.dmg >= life ? 0 : life - r.dmg;
    return r;
}

void Fighter::tHurt(Fighter* attacker, double factor) {
    // Taken before anything else and given back by the hurt reaction that playHurt() starts, so
    // every path out of that reaction has to release it.
    if (ia) ia->doLock(this, true, "tHurt");
    Sfx::playIfPresent(rt::String("sfxBank/mobs/default_hurt.wav"), this);
    DamageResult r = doDamage(attacker, factor);
    if (r.crit && game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.8, 0.2);
    int c = fighterCell(game);
    auto t = getText(rt::String(std::to_string(r.dmg).c_str()));
    t->setPos(sprite->x * c - t->get_textWidth() * 0.5, (sprite->y - hitDY) * c);
    t->set_textColor(r.crit ? 0xFF0000 : 0xFFFFFF);
    floatText(t, Const::LAYER_UI + 2);
    flash();
    if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.5, 0.3);
    // Turns the victim to face the blow: an attacker looking along 6 leaves it looking along 4.
    // setDir() also makes this the direction it keeps at home.
    if (attacker && attacker->sprite) setDir(oppositeDir(attacker->sprite->dir));
    playHurt();
}

void Fighter::tHurtCombo(Fighter* partner) {
    if (ia) ia->doLock(this, true, "tHurtCombo");
    Sfx::playIfPresent(rt::String("sfxBank/mobs/default_hurt.wav"), this);
    auto* hero = game ? dynamic_cast<Fighter*>(game->hero.get()) : nullptr;
    DamageResult d1 = calculDamage(hero ? hero : partner, 2.0);
    DamageResult d2 = calculDamage(partner, 2.0);
    // Each share is rounded up before the sum: blows of 55 and 22 cost 6 + 3 = 9, where rounding
    // their total of 77 would cost 8.
    d1.dmg = robotShare(d1.dmg);
    d2.dmg = robotShare(d2.dmg);
    life = std::max(life - d1.dmg - d2.dmg, 0);
    int c = fighterCell(game);
    auto t = getText(rt::String(std::to_string(d1.dmg + d2.dmg).c_str()));
    t->setPos(sprite->x * c - t->get_textWidth() * 0.5, (sprite->y - hitDY) * c);
    t->set_textColor(0xF020F0);
    floatText(t, Const::LAYER_UI + 2);
    flash();
    playHurt();
}

void Fighter::playHurt() {
    // Under ice armour the fighter's own animation goes on and hurtPending stays unset; the lock
    // waits on the flash instead.
    if (isAlly() && iceArmorTimer() > 0) {
        // The ice armour's flash stands for the hurt animation; each flash ends its own reaction.
        auto tiles = ui::resTile("present/fx/iceArmor2.png")->split(10);
        auto a = rt::create<h2d::Anim>(tiles, 45.0);
        a->loop = false;
        a->setPos(sprite->x * 16 - 16, sprite->y * 16 - 30);
        if (game && game->level && game->level->root2d) game->level->root2d->add(a, Const::LAYER_HERO + 1);
        rt::Ref<Fighter> self(this);
        // A plain pointer, since a reference held by the animation's own callback would make it
        // keep itself alive.
        h2d::Anim* raw = a.get();
        a->onAnimEnd = [self, raw] {
            rt::Ref<h2d::Anim> keep(raw);
            raw->onAnimEnd = nullptr;
            raw->remove();
            self->endHurtNow();
        };
        return;
    }
    Sprite::PlayOptions o;
    o.loop = false;
    Fighter* self = this;
    o.onEnd = [self] { self->endHurt(); };
    play(rt::String("hurt"), o);
    // Set after play(), which ends any pending reaction first; set earlier, the flag would make
    // play() end this new reaction at once.
    hurtPending = true;
}

void Fighter::endHurt() {
    if (!hurtPending) return;
    // Cleared before the reaction ends, so that a remove() reached from die() does not give the
    // same lock back again.
    hurtPending = false;
    endHurtNow();
}

void Fighter::endHurtNow() {
    // The controller is held in a local reference because the pause below may outlast the
    // fighter's own ia.
    rt::Ref<logic::LaboModeIA> c = ia;
    rt::Ref<Fighter> self(this);
    if (life > 0) {
        if (!game || !game->event) {
            if (c) c->doLock(this, false, "endHurt");
            return;
        }
        bool robot = isRobot();
        // The lock is kept through this pause, half a second for the party and a random part of a
        // second for a robot, so the battle resumes after it.
        game->event->wait(robot ? hxd::Math::random() : 0.5, [self, c, robot] {
            if (c) c->doLock(self.get(), false, "endHurt");
            if (!self->isRemoved()) self->play(rt::String(robot ? "move" : "fight"));
        });
    } else {
        if (c) c->doLock(this, false, "endHurt");
        die();
    }
}

// Takes no lock and leaves life alone, so unlike tHurt() it has no reaction to end.
void Fighter::miss() {
    auto t = rt::create<h2d::HtmlText>(fighterFont("extra/font/small.fnt"));
    t->set_textColor(0x4B3129);
    t->set_text(rt::String("miss"));
    Sfx::playIfPresent(rt::String("sfxBank/fight/miss.wav"), this);
    int c = fighterCell(game);
    t->setPos(sprite->x * c - t->get_textWidth() * 0.5, sprite->y * c);
    t->set_textColor(0xF02020);
    if (game && game->level && game->level->root2d) game->level->root2d->add(t, Const::LAYER_UI + 2);
    t->set_text(rt::String("miss?"));
    floatText(t, Const::LAYER_UI + 2);
    flash();
}

void Fighter::play(const rt::String& anim, std::optional<Sprite::PlayOptions> options) {
    // A hurt reaction whose animation is replaced ends here, giving its lock unit back.
    if (hurtPending) endHurt();
    if (options && options->onEnd) {
        hasAnimEnd = true;
        auto cb = options->onEnd;
        Fighter* self = this;
        options->onEnd = [self, cb] {
            // Cleared before the callback runs, because the callback may start another animation
            // that sets the flag anew.
            self->hasAnimEnd = false;
            cb();
        };
    }
    Entity::play(anim, options);
}

void Fighter::setDir(int32_t d) {
    // Code 9 gives the step (0, 1) and an angle of a quarter turn; code 4 gives (-1, 0) and half a
    // turn.
    targetRotation = std::atan2(double((d >> 2) - 1), double((d & 3) - 1));
    set_rotation(targetRotation);
    firstPos.dir = sprite->dir;
}

double Fighter::updateTimeBattle(double dt) {
    // The gauges stand still while a party member's menu is open.
    if (ia && ia->laboUI && ia->laboUI->owner && ia->sousMenuOrSelect) return timeBattle;
    if (life < 1) {
        timeBattle = 0;
        return timeBattle;
    }
    double f = get_freezeFactor();
    // The random integer runs from 2 to 9, so a step is between 0.2 and 0.9 of speed * dt, scaled
    // by the freeze factor.
    auto step = [&] { return f * (stats.speed * dt * (int(hxd::Math::random() * 8) + 2) / 10); };
    timeBattle += step();
    if (isAlly()) {
        if (boosterTimer() > 0) {
            // The booster adds a second step with its own random draw, not a doubling of the
            // first.
            timeBattle += step();
            sprite->set_currentSpeed(2);
        } else {
            sprite->set_currentSpeed(1);
        }
    }
    return timeBattle;
}

void Fighter::update(double dt) {
    set_rotation(targetRotation);
    // With a maximum life of 100 the fighter kneels below 25, and only out of the idle "fight"
    // animation, so a move is not interrupted.
    if (isAlly() && sprite->get_currentAnim() == rt::String("fight") && life < stats.life * 0.25) play(rt::String("kneel"));
    // Catches a robot at zero life that has no hurt animation running; while one runs, its end
    // decides the death.
    if (isRobot() && sprite->get_currentAnim() != rt::String("hurt") && life <= 0) {
        die();
        if (isRemoved()) return;
    }
    FighterBase::update(dt);
}

void Fighter::die() {
    FighterBase::die();
    // A fighter dying in the middle of its action must free the action slot; the 0 keeps
    // endAction() from starting an idle animation.
    if (ia && ia->isActionRunning.get() == this) endAction(0);
}

void Fighter::remove() {
    if (hurtPending) {
        // The lock is returned directly, as endHurt() would go on to schedule an animation or a
        // death for a fighter that is leaving.
        hurtPending = false;
        if (ia) ia->doLock(this, false, "remove");
    }
    FighterBase::remove();
    if (ia) {
        auto& f = ia->fighters;
        f.erase(std::remove(f.begin(), f.end(), rt::Ref<Fighter>(this)), f.end());
    }
}

bool Fighter::passedHitFrame(double h) {
    // A missing sprite counts as passed, so a loop waiting for the blow cannot wait for ever.
    if (!sprite || sprite->isRemoved()) return true;
    double cf = sprite->get_currentFrame();
    int32_t n = sprite->get_frameCount();
    // With a hit frame of 7 and a 4-frame animation the first test cannot succeed; reaching frame
    // 3, the last, lets the blow through.
    return cf > h || (n > 0 && cf >= n - 1);
}

}  // namespace ent::l
