/*
 * Builds a party member for the laboratory battle, keeps its markers on its sprite and plays its
 * spells. useSpell chains animations: a looping cast, a burst, then one effect per target whose
 * end applies the spell, and the last to finish ends the action. The lasting effects share one
 * countdown, which pairs a timer with its picture. The pictures hang on the level's root rather
 * than on the sprite, so update has to move them and both remove and die have to take them down.
 */
#include "ent/l/Ally.h"

#include <algorithm>
#include <cmath>

#include "ent/l/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/HtmlText.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Reflect.h"
#include "ui/ATB.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace ent::l {

QV_REFLECT(ent::l::Ally, "ent.l.Ally") {
    b.constructor<rt::String, double, double>();
    b.field("mp", &Ally::mp);
    b.field("mpMax", &Ally::mpMax);
    b.field("ap", &Ally::ap);
    b.field("npcKind", &Ally::npcKind);
    b.field("timerIceArmor", &Ally::timerIceArmor);
    b.field("timerBooster", &Ally::timerBooster);
    b.field("timerFirePower", &Ally::timerFirePower);
    b.field("timerRetaliate", &Ally::timerRetaliate);
    b.field("waitingMana", &Ally::waitingMana);
}

namespace {

// Null without a game or a level; the helpers below then make their animation without adding it to
// a scene.
h2d::Layers* allyRoot(Game* g) { return g && g->level ? g->level->root2d.get() : nullptr; }

// An animation of an image's frames with every frame's pivot moved, on the level's root, hidden.
rt::Ref<h2d::Anim> allyMarker(Game* g, const char* path, int frames, int dx, int dy, int layer, double speed) {
    auto tiles = ui::resTile(path)->split(frames);
    for (auto& t : tiles) {
        t->dx = dx;
        t->dy = dy;
    }
    auto a = rt::create<h2d::Anim>(tiles, speed);
    if (auto* r = allyRoot(g)) r->add(a, layer);
    a->set_visible(false);
    return a;
}

// A one-shot animation on the level's root that removes itself at its end and then runs `then`.
rt::Ref<h2d::Anim> allyOneShot(Game* g, std::vector<rt::Ref<h2d::Tile>> tiles, double speed, double x, double y, int layer,
                           std::function<void()> then) {
    auto a = rt::create<h2d::Anim>(std::move(tiles), speed);
    a->loop = false;
    a->setPos(x, y);
    if (auto* r = allyRoot(g)) r->add(a, layer);
    // The end callback captures a bare pointer, because a counted reference stored in the
    // animation's own callback would keep the animation alive for ever.
    h2d::Anim* raw = a.get();
    a->onAnimEnd = [raw, then] {
        rt::Ref<h2d::Anim> keep(raw);
        raw->onAnimEnd = nullptr;
        raw->remove();
        if (then) then();
    };
    return a;
}

rt::Ref<h3d::Vector> allyVec(double x, double y, double z, double w = 1) { return rt::create<h3d::Vector>(x, y, z, w); }

}  // namespace

const char* spellSheet(const Ally& caster) {
    if (caster.is("Deza")) return "present/fx/dezaSpell01.png";
    if (caster.is("Rariza")) return "present/fx/rarizaspell.png";
    if (caster.is("Vadid")) return "present/fx/vadidSpell.png";
    return "";
}

void Ally::construct(const rt::String& kindName, double x, double y) {
    timeApColor = 0;
    parts.clear();
    waitingMana = 50.0;
    timerIceArmor = timerBooster = timerFirePower = timerRetaliate = 0;
    ap = 0;
    npcKind = kindName;
    bool hero = kindName == rt::String("Hero");
    Fighter::construct(hero ? EntityKind::hero() : EntityKind::npc(kindName), x, y);
    // Joining the controller's list is what lets Rariza's spell 0 reach this ally, since that
    // spell takes its targets from there.
    if (ia) ia->allies.push_back(rt::Ref<Ally>(this));
    play(rt::String("fight"));
    rt::Value row = statsRow("npc", npcKind);
    takeWeapon(*this, row);
    if (!hero) {
        int32_t L = game && game->state && game->state->level ? game->state->level->level : 1;
        rt::Value lu = firstOf(row, "levelUp");
        // A row without levelUp data yields zero for these figures instead of failing.
        auto num = [&](const char* f) { return lu.isNull() ? 0.0 : rt::getField(lu, rt::String(f)).toFloat(); };
        // Growth counts from level 1 and its fraction is dropped before the base is added: a base
        // of 100 with 7.5 per level gives 100 + 22 = 122 at level 4. Without a saved state the
        // level counts as 1, which leaves the base figures.
        stats.life = int32_t(num("lifeBase") + std::trunc(num("lifeIncr") * (L - 1)));
        stats.attack = int32_t(num("attackBase") + std::trunc(num("attackIncr") * (L - 1)));
        stats.defense = int32_t(num("defenseBase") + std::trunc(num("defenseIncr") * (L - 1)));
        stats.speed = num("speed");
        stats.xp = 0;
        name = game && game->state ? game->state->getName(npcKind) : npcKind;
        // Must follow the stats, so that the ally starts with full life.
        life = stats.life;
    }
    mpMax = 20.0;
    Game* g = game;
    int H = Const::LAYER_HERO;
    cursorCurrentTurn = allyMarker(g, "ui/arrowTurn.png", 0, -4, -40, H + 1, 15);
    cursorChoice = allyMarker(g, "ui/cursor.png", 0, -20, -20, H + 1, 15);
    // Without an interface the four texts stay null.
    if (g && g->ui) {
        texteLife = g->ui->getText(rt::String(""));
        texteLifeMax = g->ui->getText(rt::String(""));
        texteMp = g->ui->getText(rt::String(""));
        texteMpMax = g->ui->getText(rt::String(""));
    }
    iceArmor = allyMarker(g, "present/fx/iceArmor.png", 4, -16, -32, H + 1, 7);
    booster = allyMarker(g, "present/fx/booster.png", 5, -16, -48, H + 1, 15);
    auraFirePower = allyMarker(g, "present/fx/firePower.png", 0, -16, -32, H + 1, 15);
    auraRetaliate = allyMarker(g, "present/fx/retaliate.png", 0, -16, -32, H + 1, 15);
    iconeCharge = allyMarker(g, "present/fx/comboCharge.png", 4, -16, -28, H, 15);
}

std::vector<rt::Ref<h2d::Anim>> Ally::images() const {
    return {cursorCurrentTurn, cursorChoice, iceArmor, booster, auraFirePower, auraRetaliate, iconeCharge};
}

void Ally::update(double dt) {
    if (sprite->get_currentAnim() == rt::String("stand")) play(rt::String("fight"));
    Fighter::update(dt);
    // The base update may have removed the ally, and its markers with it, so nothing below may
    // run.
    if (isRemoved()) return;
    if (iconeCharge) iconeCharge->set_visible(ap > 0);
    double sx = sprite->x * 16, sy = sprite->y * 16;
    if (cursorCurrentTurn) cursorCurrentTurn->setPos(sx - 1, sy);
    if (cursorChoice) cursorChoice->setPos(sx, sy);
    for (auto& a : {iceArmor, booster, auraFirePower, auraRetaliate, iconeCharge})
        if (a) a->setPos(sx, sy - 1);
    if (cursorCurrentTurn && cursorCurrentTurn->visible) {
        // The ally whose turn it is flickers: a new grey between 0 and 0.25 is added at each
        // update. Otherwise the tint is reset here, and the charge pulse below paints over it from
        // the game's queue.
        double r = hxd::Math::random() / 4;
        sprite->set_colorAdd(allyVec(r, r, r, 1));
    } else {
        sprite->set_colorAdd(allyVec(0, 0, 0, 1));
    }
    // The flag keeps update from queuing a second pulse while one runs. The pulse clears it when
    // the points are spent or the ally is removed, so a later charge can start a new one.
    if (ap >= 1 && !pulseRunning && game && game->event) {
        pulseRunning = true;
        rt::Ref<Ally> self(this);
        game->event->waitUntil([self](double step) {
            if (self->ap < 1 || self->isRemoved()) {
                self->pulseRunning = false;
                return true;
            }
            // The pulse repeats every 8 steps of size 1: one step at 0.25, three that leave the
            // colour alone (7, 6, 5), then four at 0.5 (4 down to 1).
            self->timeApColor -= step;
            if (self->timeApColor <= 0) {
                self->sprite->set_colorAdd(allyVec(0.25, 0.25, 0.25, 1));
                self->timeApColor = 8;
            } else if (self->timeApColor <= 4) {
                self->sprite->set_colorAdd(allyVec(0.5, 0.5, 0.5, 1));
            }
            return false;
        });
    }
}

void Ally::remove() {
    // The pictures are not children of the sprite, so removing the fighter would leave them on the
    // level.
    Fighter::remove();
    for (auto& a : images())
        if (a) a->remove();
}

void Ally::die() {
    // A menu open for this ally is closed first, since it would go on offering actions for a dead
    // fighter.
    if (ia && ia->laboUI && ia->laboUI->owner.get() == this) {
        notSeleted();
        ia->laboUI->remove();
    }
    if (ia) {
        // Drops the ally from the waiting list and erases the actions it had queued, so that none
        // is carried out after its death.
        ia->removeWaiting(this);
        auto& w = ia->waitingActions;
        w.erase(std::remove_if(w.begin(), w.end(), [this](const logic::WaitingAction& a) { return a.from.get() == this; }),
                w.end());
    }
    Sprite::PlayOptions o;
    o.loop = false;
    play(rt::String("death"), o);
    for (auto& a : images())
        if (a) a->remove();
    Fighter::die();
}

void Ally::notSeleted() {
    if (cursorCurrentTurn) cursorCurrentTurn->set_visible(false);
}
void Ally::selected() {
    if (cursorCurrentTurn) cursorCurrentTurn->set_visible(true);
}

void Ally::wait() {
    endAction(1);
    // Set after endAction, so that 600 stands whatever that call leaves in timeBattle.
    timeBattle = 600;
}

// The companions pay 5 for spells 0 and 1. Other spell numbers, and allies who are not companions,
// cost nothing.
int32_t Ally::getSpellCost(int32_t spell) const { return isCompanion() && (spell == 0 || spell == 1) ? 5 : 0; }

// Pointers to members let one routine serve the four pairs of timer and picture. The queued step
// holds references to the ally and to the controller of the battle in which it began, and stops
// once that controller is disposed.
void Ally::countdown(double Ally::*timer, rt::Ref<h2d::Anim> Ally::*image, bool menuFreezes) {
    if (!game || !game->event) return;
    rt::Ref<Ally> self(this);
    rt::Ref<logic::LaboModeIA> c = ia;
    game->event->waitUntil([self, c, timer, image, menuFreezes](double step) {
        if (!c || c->isDisposed) return true;
        // Time stands still while an action plays, so long animations do not use up the effect.
        if (c->isActionRunning) return false;
        if (menuFreezes && c->sousMenuOrSelect) return false;
        self.get()->*timer -= step;
        if (self.get()->*timer <= 0) {
            // Clamped to exactly zero, because an overshoot would leave a negative time behind.
            self.get()->*timer = 0;
            if (auto& img = self.get()->*image) img->set_visible(false);
            return true;
        }
        return false;
    });
}

void Ally::useSpell(int32_t spell, const rt::Ref<Ally>& target) {
    Game* g = game;
    rt::Ref<Ally> self(this);
    Sfx::playIfPresent(rt::String("sfxBank/Spell.ogg"), this);
    auto sheet = ui::resTile(spellSheet(*this));
    // The first row of the sheet holds 6 frames of 48 pixels. At 20 frames a second, the three
    // loops awaited below last about 0.9 seconds.
    auto cast = rt::create<h2d::Anim>(sheet->sub(0, 0, 288, 48)->split(6), 20.0);
    cast->loop = true;
    if (spell == 0 || spell == 1) {
        double r = 0, gr = 0, bl = 0;
        // The tint tells the two spells apart: green or cyan for Deza, dark blue or violet for
        // Rariza, yellow or red for Vadid.
        if (is("Deza")) spell == 0 ? (gr = 1) : (gr = 1, bl = 1);
        if (is("Rariza")) spell == 0 ? (bl = 0.5) : (r = 0.5, bl = 1);
        if (is("Vadid")) spell == 0 ? (r = 1, gr = 1) : (r = 1);
        cast->set_colorAdd(allyVec(r, gr, bl, 1));
    }
    double px = sprite->x * 16 - 24, py = sprite->y * 16 - 32;
    cast->setPos(px, py);
    if (auto* rt2 = allyRoot(g)) rt2->add(cast, Const::LAYER_HERO - 1);
    auto loops = makeCell<int>(0);
    h2d::Anim* raw = cast.get();
    cast->onAnimEnd = [loops] { loops->value++; };
    // Spell 0 of Vadid falls on himself; Deza's 0 on every robot, Rariza's 0 on every ally.
    rt::Ref<Ally> tgt = target;
    // The spell number is not tested: with no target given, Vadid's other spell falls on himself
    // too.
    if (!tgt && is("Vadid")) tgt = self;
    g->event->waitUntil([self, raw, loops, sheet, spell, tgt, px, py, g](double) {
        if (loops->value < 3) return false;
        raw->onAnimEnd = nullptr;
        raw->remove();
        allyOneShot(g, sheet->sub(0, 48, 432, 48)->split(9), 15, px, py, Const::LAYER_HERO - 1, [self, spell, tgt, g] {
            // The battle may have ended during the animations; then no mana is spent and nothing
            // takes effect.
            if (!self->inBattle()) return;
            // Mana is paid here, when the cast has finished, not when the spell is chosen.
            self->mp -= self->getSpellCost(spell);
            logic::LaboModeIA* c = self->ia.get();
            if (self->is("Deza") && spell == 0) {
                auto count = makeCell<int>(0);
                // A copy, so that changes to the controller's list cannot disturb the loop, and so
                // that n stays the number of effects started.
                auto robots = c->monsters;
                for (auto& m : robots)
                    allyOneShot(g, ui::resTile("present/fx/finaspelleffect.png")->split(8), 7, m->sprite->x * 16 - 8,
                            m->sprite->y * 16 - 48, Const::LAYER_HERO + 1, [count, self] {
                                count->value++;
                                if (self->ia && self->ia->atb) self->ia->atb->majMp();
                                Sfx::playIfPresent(rt::String("sfxBank/confuse.ogg"), self.get());
                            });
                size_t n = robots.size();
                g->event->waitUntil([self, count, n](double) {
                    if (!self->ia) return true;
                    // Robots may leave while the effects play, so the smaller of the two counts is
                    // enough: with 4 at the start and 3 left, 3 finished effects end the wait.
                    // With no robots it ends at the first check.
                    if (size_t(count->value) < std::min(n, self->ia->monsters.size()) && count->value < int(n)) return false;
                    self->endAction(1);
                    self->confuse();
                    return true;
                });
                return;
            }
            std::vector<rt::Ref<Ally>> targets;
            if (self->is("Rariza") && spell == 0)
                targets = c->allies;
            else if (tgt)
                targets.push_back(tgt);
            // Without a target no effect would ever finish, so the action must be ended here.
            if (targets.empty()) {
                self->endAction(1);
                return;
            }
            auto count = makeCell<int>(int(targets.size()));
            const char* fx = self->is("Rariza") ? "present/fx/rarizaspellEffect.png" : "present/fx/finaspelleffect.png";
            for (auto& t : targets)
                allyOneShot(g, ui::resTile(fx)->split(8), 7, t->sprite->x * 16 - 8, t->sprite->y * 16 - 48, Const::LAYER_HERO + 1,
                        [self, t, spell, count] {
                            if (!self->ia) return;
                            if (self->ia->atb) self->ia->atb->majMp();
                            // Stays null for Vadid's spells, which play no sound at this point.
                            const char* snd = nullptr;
                            if (self->is("Deza") && spell == 1) {
                                self->heal(t.get());
                                snd = "sfxBank/heal.ogg";
                            } else if (self->is("Rariza") && spell == 0) {
                                self->armor(t.get());
                                snd = "sfxBank/iceShield.ogg";
                            } else if (self->is("Rariza") && spell == 1) {
                                self->iceBooster(t.get());
                                snd = "sfxBank/booster.ogg";
                            } else if (self->is("Vadid") && spell == 0) {
                                self->firePower(t.get());
                            } else if (self->is("Vadid") && spell == 1) {
                                self->retaliate(t.get());
                            }
                            if (snd) Sfx::playIfPresent(rt::String(snd), t.get());
                            if (self->ia && self->ia->atb) self->ia->atb->majMp();
                            // The effects share the counter, so the action ends once, with the
                            // last of them: for three allies it goes 3, 2, 1, 0.
                            if (--count->value == 0) self->endAction(1);
                        });
        });
        return true;
    });
}

void Ally::confuse() {
    if (!ia) return;
    auto robots = ia->monsters;
    for (auto& m : robots) {
        // The draw is 0 or 1, so a robot has an even chance of being confused; ZMotherBrain is
        // exempt whatever the draw.
        int draw = int(hxd::Math::random() * 2);
        if (draw == 0 && !m->isNamed(EntityKind::EMob, "ZMotherBrain")) m->becomeConfuse();
    }
}

void Ally::heal(Ally* target) {
    // Gives 50 to 79 points. The number shown is the full amount although life stops at its
    // maximum: with 180 of 200 and a draw of 60, the display gets 60 and life becomes 200.
    int32_t amount = 50 + int32_t(hxd::Math::random() * 30);
    target->animHealMana(amount);
    target->life = std::min(target->stats.life, target->life + amount);
    target->play(rt::String("fight"));
}

void Ally::armor(Ally* target) {
    // The timer is set before the burst plays, but the lasting picture appears only at the burst's
    // end, and then only if time is left.
    target->timerIceArmor = 4500;
    rt::Ref<Ally> t(target);
    allyOneShot(game, ui::resTile("present/fx/iceArmor2.png")->split(10), 15, target->sprite->x * 16 - 16,
            target->sprite->y * 16 - 30, Const::LAYER_HERO + 1, [t] {
                if (t->iceArmor && t->timerIceArmor > 0) t->iceArmor->set_visible(true);
            });
    target->countdown(&Ally::timerIceArmor, &Ally::iceArmor, true);
}

void Ally::iceBooster(Ally* target) {
    target->timerBooster = 2000;
    if (target->booster) target->booster->set_visible(true);
    // As with the ice armour, open menus freeze this effect.
    target->countdown(&Ally::timerBooster, &Ally::booster, true);
}

void Ally::firePower(Ally* target) {
    rt::Ref<Ally> self(this), t(target);
    if (!game || !game->event) return;
    game->event->waitUntil([self, t](double) {
        // Waits until the caster's parts list is empty before the aura and its timer start; with
        // an empty list that is the first run of the step.
        if (!self->parts.empty()) return false;
        if (t->auraFirePower) t->auraFirePower->set_visible(true);
        t->timerFirePower = 1000;
        // Passing false lets the time run on while a menu is open, unlike the armour and the
        // booster.
        t->countdown(&Ally::timerFirePower, &Ally::auraFirePower, false);
        return true;
    });
}

void Ally::retaliate(Ally* target) {
    rt::Ref<Ally> self(this), t(target);
    if (!game || !game->event) return;
    game->event->waitUntil([self, t](double) {
        // The same wait on the caster's parts as for the fire power, again with a countdown that
        // menus do not freeze.
        if (!self->parts.empty()) return false;
        if (t->auraRetaliate) t->auraRetaliate->set_visible(true);
        t->timerRetaliate = 1000;
        t->countdown(&Ally::timerRetaliate, &Ally::auraRetaliate, false);
        return true;
    });
}

}  // namespace ent::l
