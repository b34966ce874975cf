/*
 * Runs a battle from setup to teardown. init swaps the world's entities for battle fighters and
 * puts update on the game's event queue; it relies on the menus and counters that construct
 * prepares. Each update fills gauges, gives a full robot its turn, queues a full ally for the menu
 * and lets the menu object start the next command. isActionRunning and lock are the shared gates:
 * while either is held, no gauge moves. Once monsters is empty, victoryStart ends the updates and
 * leads, through delayed steps, to onEnd. dispose rebuilds the world, while release only cuts
 * references.
 */
#include "logic/LaboModeIA.h"

#include <algorithm>
#include <cmath>

#include "ent/Npc.h"
#include "ent/l/Ally.h"
#include "ent/l/Hero.h"
#include "ent/l/Mob.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/snd/Channel.h"
#include "logic/LaboUI.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/ATB.h"
#include "ui/LaboVictory.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

QV_ENUM_IMPL(logic::WAIT_ACTION, "logic.WAIT_ACTION", SPELL, ADDPOWER, POWER, ATTACK, WAIT);

namespace logic {

QV_REFLECT(logic::LaboModeIA, "logic.LaboModeIA") {
    b.field("next", &LaboModeIA::next);
    b.field("noMoreUpdate", &LaboModeIA::noMoreUpdate);
    b.field("xp", &LaboModeIA::xp);
    b.field("gold", &LaboModeIA::gold);
    b.field("noMove", &LaboModeIA::noMove);
    b.field("sousMenuOrSelect", &LaboModeIA::sousMenuOrSelect);
    b.field("isDisposed", &LaboModeIA::isDisposed);
    b.field("lock", &LaboModeIA::lock);
    b.field("actionTime", &LaboModeIA::actionTime);
    b.field("timeElectric", &LaboModeIA::timeElectric);
    b.field("currentElectric", &LaboModeIA::currentElectric);
    b.method("switchAllies", &LaboModeIA::switchAllies);
    b.method("isFightOver", &LaboModeIA::isFightOver);
}

namespace {

using ent::EntityKind;

// A touch zone's callback that reaches the battle through the game (the zone belongs to the
// fighter; holding the controller from it would keep the battle alive).
rt::Callback<void(rt::Ref<ent::Entity>)> touchOf(Game* g, bool ally) {
    return [g, ally](rt::Ref<ent::Entity> e) {
        if (!g->laboModeIA) return;
        if (ally)
            g->laboModeIA->allyTouch(e);
        else
            g->laboModeIA->enemyTouch(e);
    };
}

// Without a sprite or a current tile the touch zone falls back to 16 by 24.
std::pair<double, double> tileSize(ent::Entity& e) {
    auto t = e.sprite ? e.sprite->getCurrentTile() : nullptr;
    return t ? std::pair<double, double>(t->width, t->height) : std::pair<double, double>(16, 24);
}

// Robots not named here get the largest zone, 48 by 96.
std::pair<double, double> robotTouch(const rt::String& n) {
    if (n == rt::String("ZSoldierBot") || n == rt::String("ZTankBot")) return {24, 24};
    if (n == rt::String("ZSpiderBot")) return {16, 16};
    if (n == rt::String("ZTurret")) return {24, 32};
    return {48, 96};
}

}  // namespace

LaboModeIA::LaboModeIA() = default;
LaboModeIA::~LaboModeIA() = default;

// A value that is not a list leaves no enemies, and entries that are not entities are passed over.
void LaboModeIA::construct(rt::Value enemies, bool nxt) {
    game = Game::inst.get();
    next = nxt;
    if (auto list = enemies.as<rt::Array>())
        for (auto& v : list->items)
            if (auto e = v.as<ent::Entity>()) Zmonsters.push_back(e);
    currentElectric = false;
    actionTime = 0;
    timeElectric = 180;
    lock = 0;
    xp = gold = 0;
    // Reset before init creates the first fighter of this battle.
    ent::l::Fighter::UIDGEN = 0;
    laboUI = rt::create<LaboUI>(this);
}

void LaboModeIA::init() {
    Game* g = game;
    // The hero.
    if (g->hero) {
        // This reference keeps the old hero readable after its removal; position, direction and
        // life are copied to the new one.
        rt::Ref<ent::FighterBase> old = g->hero;
        int32_t dir = old->sprite->dir;
        double x = old->sprite->x, y = old->sprite->y;
        int32_t life = old->life;
        old->remove();
        if (old->sprite) old->sprite->set_visible(false);
        auto h = rt::create<ent::l::Hero>(x, y);
        h->setDir(dir);
        h->life = life;
        h->setLock(true);
        auto [w, hh] = tileSize(*h);
        h->addTouch(w, hh, touchOf(g, true));
        g->hero = h;
        g->heroApi = h.get();
        // The script's name for the hero must point at the new object, or script calls would reach
        // the removed one.
        if (g->script) g->script->setEnt(rt::String("hero"), h);
    }
    // The party's characters.
    if (g->state) {
        // The loop walks a copy because removing an entity and creating its fighter can change the
        // game's own list.
        auto copy = g->entities;
        for (auto& e : copy) {
            if (e->kind.tag != EntityKind::ENpc || e->isRemoved()) continue;
            TeamMember* member = g->state->getTeam(e->kind.name);
            // Characters who are not in the team stay in the world untouched.
            if (!member) continue;
            double x = e->sprite->x, y = e->sprite->y;
            int32_t dir = e->sprite->dir;
            rt::String id;
            if (auto* fb = dynamic_cast<ent::FighterBase*>(e.get())) id = fb->id;
            if (auto* npc = dynamic_cast<ent::Actionable*>(e.get())) id = npc->id;
            e->remove();
            auto a = rt::create<ent::l::Ally>(e->kind.name, x, y);
            a->id = id;
            auto [w, hh] = tileSize(*a);
            a->addTouch(w, hh, touchOf(g, true));
            if (dir) a->setDir(dir);
            int32_t saved = member->life;
            // A saved life of -1 stands for full, and a value above the maximum is cut to it. With
            // a maximum of 30, -1 and 45 both give 30, 12 stays 12, and 0 stays 0, which starts
            // the ally in the dead pose.
            a->life = saved == -1 || saved > a->stats.life ? a->stats.life : saved;
            if (a->life < 1) a->play(rt::String("dead"));
            // The starting mana is fixed here; the member's stored value is not read.
            a->mp = 20.0;
            a->hitDY = 1.5;
        }
    }
    // The robots.
    for (auto& e : Zmonsters) {
        if (e->kind.tag != EntityKind::EMob) rt::throwError(rt::Value(rt::String("assert")));
        rt::String n = e->kind.name;
        // A monster without a row in the stats table is not converted: it stays a world entity and
        // adds nothing to the reward.
        if (ent::l::statsRow("monster", n).isNull()) continue;
        double x = e->sprite->x, y = e->sprite->y;
        int32_t dir = e->sprite->dir;
        bool slock = e->scriptLock;
        rt::String id;
        if (auto* fb = dynamic_cast<ent::FighterBase*>(e.get())) id = fb->id;
        e->remove();
        auto m = rt::create<ent::l::Mob>(n, x, y);
        auto [w, hh] = robotTouch(n);
        m->addTouch(w, hh, touchOf(g, false));
        if (dir) m->setDir(dir);
        m->scriptLock = slock;
        m->id = id;
        // A monster the script knows by id is rebound to its battle unit, so later script lines
        // act on that one.
        if (!id.isNull() && g->script) g->script->setEnt(id, m);
        m->hitDY = n == rt::String("ZSpiderBot") ? 0.5 : 1.0;
        // The reward is summed now, while every converted robot is at hand: its own experience and
        // one gold apiece, so three robots give 3 gold.
        xp += m->stats.xp;
        gold += 1;
    }
    int w = g->ui ? g->ui->width : 320;
    // The panel starts 94 pixels from the right edge, at x = 226 for the default width of 320.
    atb = rt::create<ui::ATB>(w - 94, 90.0);
    startElectric();
    rt::Ref<LaboModeIA> self(this);
    // The callback is kept so that dispose can take the same one off the queue. It holds the
    // controller, which holds it in turn; clearing updateCb breaks that circle.
    updateCb = [self](double dt) { self->update(dt); };
    g->event->add(updateCb);
}

bool LaboModeIA::isWaiting(const ent::l::Fighter* f) const {
    for (auto& a : waitingAllies)
        if (a.get() == f) return true;
    return false;
}

void LaboModeIA::removeWaiting(const ent::l::Fighter* f) {
    waitingAllies.erase(std::remove_if(waitingAllies.begin(), waitingAllies.end(), [f](auto& a) { return a.get() == f; }),
                        waitingAllies.end());
}

void LaboModeIA::update(double dt) {
    if (noMoreUpdate || isDisposed) return;
    // dt counts frames at 60 a second, so actionTime is in seconds: 90 frames of a running action
    // or a held lock give 1.5. It falls back to 0 as soon as both are free.
    if (isActionRunning || lock > 0)
        actionTime += dt / 60;
    else
        actionTime = 0;
    // Victory waits for the running action to finish but not for the lock, which is tested only
    // afterwards.
    if (monsters.empty() && !isActionRunning) {
        victoryStart();
        return;
    }
    // A held lock freezes everything below: gauges, menus, mana and the electric floor.
    if (lock > 0) return;
    // Gauges also stop once the hero has fallen, while commands already queued can still start.
    if (!isActionRunning && game->hero && game->hero->life >= 1 && atb) {
        // A copy, so that a robot's action may change the panel's bars during the loop.
        auto bars = atb->timeBars;
        for (auto& e : bars) {
            auto* f = e.ent.get();
            if (!f || f->isRemoved()) continue;
            // An ally already queued for a command gains no more time.
            if (isWaiting(f)) continue;
            // A gauge is full at 1000.
            if (f->updateTimeBattle(dt) >= 1000) {
                if (f->isRobot()) {
                    rt::Ref<ent::l::Fighter> r = e.ent;
                    // The action slot is taken before the robot chooses, so anything it triggers
                    // already finds the battle busy.
                    set_isActionRunning(r);
                    r->timeBattle = 0;
                    if (auto* m = dynamic_cast<ent::l::Mob*>(r.get())) m->chooseAction();
                } else if (auto* a = dynamic_cast<ent::l::Ally*>(f)) {
                    waitingAllies.push_back(rt::Ref<ent::l::Ally>(a));
                }
                // Serving one fighter ends the frame: fighters later in the panel get no time, and
                // the menus, mana and floor wait for the next call.
                return;
            }
        }
    }
    laboUI->nextAction();
    if (waitingAllies.empty()) {
        if (atb) atb->resetNamesPosition(nullptr);
    } else {
        // Called on every free frame, but it returns at once while a menu has an owner, so it
        // opens only for the ally at the head of the queue.
        laboUI->mainMenu(waitingAllies[0]);
        // During an ally target choice the panel marks the target under the cursor, and this call
        // would overwrite that mark.
        if (!laboUI->chosingAllyTarget && atb) atb->resetNamesPosition(waitingAllies[0].get());
    }
    laboUI->update();
    regenerate(dt);
    updateElectric(dt);
}

// Mana comes back at random for living party characters, not for the hero, and stands still while
// a submenu or target choice is open. After a pause of 50 frames each call has a 1 in 200 chance
// of granting one point.
void LaboModeIA::regenerate(double dt) {
    if (sousMenuOrSelect) return;
    for (auto& a : allies) {
        if (a->life < 1 || a->kind.tag != EntityKind::ENpc) continue;
        a->waitingMana -= dt;
        if (a->waitingMana <= 0 && int(hxd::Math::random() * 200) == 0 && a->mp < a->mpMax) {
            rt::Ref<ent::l::Ally> ally = a;
            rt::Ref<LaboModeIA> self(this);
            game->event->wait(1, [ally, self] {
                ally->mp += 1;
                if (self->atb) self->atb->majMp();
            });
            // The pause is set at once, before the delayed point arrives, so a second point cannot
            // be granted in between.
            a->waitingMana = 50;
        }
    }
}

void LaboModeIA::victoryStart() {
    // Fallen allies are raised with 1 life only when no battle follows; otherwise they stay down
    // for the next one.
    if (!next)
        for (auto& a : allies) {
            if (a->life <= 0) {
                a->life = 1;
                a->play(rt::String("stand"));
            }
            if (a->iceArmor) a->iceArmor->set_visible(false);
            if (a->booster) a->booster->set_visible(false);
        }
    if (atb) atb->hide();
    // The owner is deselected first, since freeOwner drops the reference to it.
    if (laboUI->owner) laboUI->owner->notSeleted();
    if (laboUI->selectMenu) laboUI->selectMenu->hide();
    laboUI->freeOwner();
    if (game->logic) game->logic->playMusic(nullptr);
    // monsters stays empty from here on, so without this flag update would start the victory again
    // on every frame.
    noMoreUpdate = true;
    rt::Ref<LaboModeIA> self(this);
    Game* g = game;
    g->event->wait(1, [self, g] {
        // The battle can be disposed while a delayed step is pending, so each step tests the flag
        // before it touches anything.
        if (self->isDisposed) return;
        Sprite::PlayOptions o;
        o.loop = false;
        for (auto& a : self->allies) a->play(rt::String("victory"), o);
        if (g->logic) {
            auto loader = hxd::Res::get_loader();
            rt::String path("music/theme/victory.ogg");
            // The old music has already stopped; if the victory theme is absent, the scene goes on
            // in silence.
            if (loader && loader->exists(path)) g->logic->playMusic(loader->loadCache<hxd::res::Sound>(path));
        }
        g->event->wait(1, [self, g] {
            if (self->isDisposed) return;
            self->victory = rt::create<ui::LaboVictory>(self->xp, self->gold);
            if (g->logic && g->state && g->state->level)
                g->logic->giveXP(rt::String("Hero"), *g->state->level, self->xp);
            if (g->state) g->state->gold += self->gold;
            g->event->waitUntil([self, g](double) {
                if (self->isDisposed) return true;
                // The ending holds until the tally has finished and no level-up is in progress,
                // which the experience given above may have started.
                if (!self->victory->finish || g->isLevelingUp) return false;
                self->victory->hide();
                if (self->onEnd) self->onEnd();
                return true;
            });
        });
    });
}

void LaboModeIA::release() {
    // The back pointers are cut before the lists are emptied, while their holders can still be
    // reached.
    for (auto& f : fighters)
        if (f) f->ia = nullptr;
    if (atb) atb->ia = nullptr;
    fighters.clear();
    allies.clear();
    monsters.clear();
    Zmonsters.clear();
    waitingAllies.clear();
    isActionRunning = nullptr;
    retaliateEnCours = nullptr;
    waitingActions.clear();
    atb = nullptr;
    // The command list's lines hold the menus' object, which holds the list and the ally it
    // commands: a battle left mid-command would keep all three.
    if (laboUI) {
        laboUI->freeOwner();
        laboUI->selectMenu = nullptr;
    }
    laboUI = nullptr;
    victory = nullptr;
    onEnd = nullptr;
    updateCb = nullptr;
}

void LaboModeIA::dispose() {
    Game* g = game;
    // The update leaves the queue first, so no frame can run on a battle that is half taken down.
    if (updateCb && g->event) g->event->remove(updateCb);
    updateCb = nullptr;
    // Pending waits, such as the victory steps and the arcs, see this flag and end themselves.
    isDisposed = true;
    // The top-down hero.
    if (auto h = rt::Ref<ent::l::Fighter>(dynamic_cast<ent::l::Hero*>(g->hero.get()))) {
        double x = h->sprite->x, y = h->sprite->y;
        int32_t dir = h->sprite->dir;
        int32_t life = h->life;
        h->remove();
        auto z = rt::create<ent::z::Hero>(x, y);
        if (dir) z->setDir(dir);
        // The new hero is handed back locked; nothing in this method unlocks it.
        z->setLock(true);
        z->life = life;
        g->hero = z;
        g->heroApi = z.get();
        if (g->script) g->script->setEnt(rt::String("hero"), z);
        // The camera stood on the hero taken out at the start (the battle does not move it): it
        // follows the new top-down hero, else it would stay behind and hold the old one alive.
        if (g->scroll && (!g->scroll->follow || g->scroll->follow->isRemoved())) g->scroll->follow = z;
    }
    // Removing a fighter can change the list, hence the copy.
    auto copy = fighters;
    for (auto& f : copy) {
        if (f->isRobot()) {
            f->remove();
        } else if (f->kind.tag == EntityKind::ENpc) {
            rt::String n = f->kind.name;
            int32_t life = f->life;
            for (auto& a : allies)
                if (a->kind.tag == EntityKind::ENpc && a->kind.name == n && g->state)
                    if (auto* m = g->state->getTeam(n)) {
                        m->life = a->life;
                        // Mana is stored as a whole number with the fraction cut off: 12.9 becomes
                        // 12.
                        m->mp = rt::clampToInt(std::trunc(a->mp));
                    }
            double x = f->sprite->x, y = f->sprite->y;
            int32_t dir = f->sprite->dir;
            rt::String id = f->id;
            f->remove();
            auto npc = rt::create<ent::Npc>(n, id, rt::String(), x, y);
            if (dir) npc->sprite->set_dir(dir);
            // The new character takes over the id, so script names stay valid after the battle.
            if (!id.isNull() && g->script) g->script->setEnt(id, npc);
            if (life <= 0) npc->play(rt::String("dead"));
        } else if (!f->isRemoved()) {
            rt::throwError(rt::Value(rt::String("Unexpected fighter in the laboratory: ") + f->kind.toString()));
        }
    }
    for (auto* list : {&electrics, &electricsb, &arcElectrics})
        for (auto& a : *list) a->remove();
    // A live floor's hum would play on after the battle.
    if (hum) hum->stop();
    hum = nullptr;
    if (laboUI) {
        laboUI->remove();
        laboUI->ia = nullptr;  // its steps on the game's queue end with the battle
    }
    if (atb && !atb->isRemoved()) atb->remove();
    if (victory && !victory->isRemoved()) victory->remove();
    // The fighters' pointers to the controller go while the lists still name them; after the
    // clears they could not be reached from here.
    for (auto& f : fighters) f->ia = nullptr;
    for (auto& a : allies) a->ia = nullptr;
    for (auto& m : monsters) m->ia = nullptr;
    fighters.clear();
    allies.clear();
    monsters.clear();
    waitingAllies.clear();
    waitingActions.clear();
    isActionRunning = nullptr;
    retaliateEnCours = nullptr;
    Zmonsters.clear();
    if (atb) atb->ia = nullptr;
}

// The fight is over when no ally has life left or no monster remains, but not while an action
// runs. An empty ally list counts as defeated.
bool LaboModeIA::isFightOver() const {
    bool down = true;
    for (auto& a : allies)
        if (a->life >= 1) down = false;
    return !isActionRunning && (down || monsters.empty());
}

// Judged by the animation and not by life: a monster in its hurt animation counts, whatever life
// it has.
bool LaboModeIA::noMonsterDying() const {
    for (auto& m : monsters)
        if (m->sprite && m->sprite->get_currentAnim() == rt::String("hurt")) return false;
    return true;
}

// lock is a counter, so two holders must both let go before the battle moves again. The fighter
// and the position text are not used.
void LaboModeIA::doLock(ent::l::Fighter*, bool on, const char*) { lock += on ? 1 : -1; }

void LaboModeIA::set_isActionRunning(const rt::Ref<ent::l::Fighter>& f) { isActionRunning = f; }

// Works only while the command list is on screen and no target is being chosen. The queue turns by
// one place: A, B, C becomes B, C, A forward and C, A, B backward. With the owner freed, the next
// free update opens the menu for the new head.
void LaboModeIA::switchAllies(bool forward) {
    if (!laboUI->selectMenu || laboUI->selectMenu->get_x() < 0 || laboUI->choiceMode || !laboUI->owner) return;
    laboUI->owner->notSeleted();
    laboUI->selectMenu->hide();
    laboUI->freeOwner();
    if (waitingAllies.empty()) return;
    if (forward) {
        auto head = waitingAllies.front();
        waitingAllies.erase(waitingAllies.begin());
        waitingAllies.push_back(head);
    } else {
        auto last = waitingAllies.back();
        waitingAllies.pop_back();
        waitingAllies.insert(waitingAllies.begin(), last);
    }
}

// The first tap moves the cursor to an ally and a tap on the ally already under it confirms. Taps
// outside an ally target choice are ignored.
void LaboModeIA::allyTouch(const rt::Ref<ent::Entity>& e) {
    if (!laboUI->choiceMode || !laboUI->chosingAllyTarget) return;
    for (size_t i = 0; i < allies.size(); i++)
        if (allies[i].get() == e.get()) {
            if (int32_t(i) == laboUI->getCurrentAlly())
                laboUI->targetConfirmed();
            else
                laboUI->setCurrentAlly(int32_t(i));
        }
}

// The same two-tap rule for robots, ignored while an ally is being chosen.
void LaboModeIA::enemyTouch(const rt::Ref<ent::Entity>& e) {
    if (!laboUI->choiceMode || laboUI->chosingAllyTarget) return;
    for (size_t i = 0; i < monsters.size(); i++)
        if (monsters[i].get() == e.get()) {
            if (int32_t(i) == laboUI->getCurrentMonster())
                laboUI->targetConfirmed();
            else
                laboUI->setCurrentMonster(int32_t(i));
        }
}

}  // namespace logic
