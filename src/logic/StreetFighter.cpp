/*
 * Runs a versus match in its own window, from swapping the normal hero for a fighting one to
 * swapping back after a win. Control moves from construct to start, then through nextRound, the
 * fight itself and KO, which leads to another round, nextPhase, the losing end or victoryEnd. The
 * steps are chained as callbacks through wait and waitUntil, usually held back until `announcer`
 * is empty, so one message finishes before the next step. `isKO` stops the clock and blocks a
 * second verdict within a round, while `ended` makes pending callbacks drop out. The hero, mob,
 * bars and counter are shared by all of this.
 */
#include "logic/StreetFighter.h"

#include <cmath>

#include "ent/Npc.h"
#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "ent/sf/Rules.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/Text.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/System.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

QV_ENUM_IMPL(logic::FontText, "logic.FontText", FRound1, FRound2, FFinalRound, FFight, FPerfect, FKO_K, FKO_O, FWin, FLose,
             FTimeOver);

// These strings are the names reflection looks up, so changing one breaks callers that use the
// name even though the C++ still compiles.
QV_REFLECT(logic::StreetFighter, "logic.StreetFighter") {
    b.field("isKO", &logic::StreetFighter::isKO);
    b.field("phase", &logic::StreetFighter::phase);
    b.field("camEntity", &logic::StreetFighter::camEntity);
    b.method("nextPhase", &logic::StreetFighter::nextPhase);
    b.method("initRound", &logic::StreetFighter::initRound);
}

namespace logic {

using ent::sf::State;

// Looks up a message's row by the enum's numeric value, so the rows must stay in the order of
// FontText. The FKO_O row has no sound path: the K row before it carries the KO voice for both
// letters.
const FontTextInfo& fontTextInfo(FontText t) {
    static const FontTextInfo table[] = {
        {"sfxBank/sf/v_round1.ogg", 33, 220, 480, 195},     {"sfxBank/sf/v_round2.ogg", 33, 435, 520, 195},
        {"sfxBank/sf/v_finalround.ogg", 25, 0, 700, 210},   {"sfxBank/sf/v_fight.wav", 0, 665, 545, 275},
        {"sfxBank/sf/v_perfect.wav", 30, 990, 555, 230},    {"sfxBank/sf/v_KO.wav", 45, 1740, 170, 185},
        {nullptr, 215, 1740, 160, 185},                     {"sfxBank/sf/v_youwin.wav", 40, 1240, 515, 230},
        {"sfxBank/sf/v_gameover.wav", 40, 1480, 560, 230}, {"sfxBank/sf/v_timeover.wav", 12, 1970, 745, 215},
    };
    return table[static_cast<int>(t)];
}

// Hands the event system a poll that ends when it returns true. The poll checks `ended` first, so
// a closed match neither evaluates `cond` nor runs `then`. The captured `self` keeps the window
// alive while the poll is pending. Without a game or event system the callback is dropped, not
// run.
void StreetFighter::waitUntil(rt::Callback<bool()> cond, rt::Callback<void()> then) {
    if (!game || !game->event) return;
    rt::Ref<StreetFighter> self(this);
    game->event->waitUntil([self, cond, then](double) {
        if (self->ended) return true;
        if (!cond()) return false;
        then();
        return true;
    });
}

// One-shot delay with the same rules as waitUntil: `then` is skipped if the match ended in the
// meantime.
void StreetFighter::wait(double seconds, rt::Callback<void()> then) {
    if (!game || !game->event) return;
    rt::Ref<StreetFighter> self(this);
    game->event->wait(seconds, [self, then] {
        if (!self->ended) then();
    });
}

// Builds the scene, swaps the hero and locks both fighters, then leaves start to release them.
// `end` is kept in endGame and runs only from victoryEnd. `delayed` adds 2.5 seconds before start,
// counted from when the scroll is unlocked.
void StreetFighter::construct(bool delayed, rt::Callback<void()> end) {
    // The opponent and the hero are checked before anything is made: a match that cannot start
    // leaves no window behind to lock the hero and no pass drawn over the game.
    if (Game* g = Game::inst.get()) {
        // The first fighter that is a versus opponent (any other monster is skipped).
        for (auto& f : g->fighters)
            if (auto p = rt::Ref<ent::sf::Prophet>(dynamic_cast<ent::sf::Prophet*>(f.get()))) {
                mob = p;
                break;
            }
        if (!mob) rt::throwError(rt::Value(rt::String("The versus match needs an opponent: create \"SFProphet\" first")));
        if (!g->hero || !g->hero->sprite) rt::throwError(rt::Value(rt::String("The versus match needs a hero")));
    }
    powCoeff = 0, phase = 0, heroX = mobX = 0, isKO = false, oz = 12, oy = 47.25;
    Window::construct();
    allowPause = false;
    endGame = std::move(end);
    Game& g = *game;
    s2d = rt::create<h2d::Scene>();
    if (g.view) {
        g.view->addPass(hxd::IRef<hxd::AppScene>(s2d.get()));
        if (g.ui && g.ui->s2d) {
            // Taking the UI pass out and adding it again puts it after the match's pass, so the
            // regular UI keeps its place behind it in the order.
            g.view->removePass(hxd::IRef<hxd::AppScene>(g.ui->s2d.get()));
            g.view->addPass(hxd::IRef<hxd::AppScene>(g.ui->s2d.get()));
        }
    }
    announcer.clear();
    for (auto& e : g.entities)
        if (e->kind.tag == ent::EntityKind::ENpc) {
            if (!deza && e->kind.name == rt::String("Deza")) deza = e;
            if (!vadid && e->kind.name == rt::String("Vadid")) vadid = e;
        }
    // Position and rotation are read before remove, while the old hero still has them. heroX is
    // also the x that initRound returns the hero to.
    heroX = g.hero->sprite->x;
    double rot = g.hero->targetRotation;
    g.hero->remove();
    hero = rt::create<ent::sf::Hero>(heroX, oy, double(oz));
    hero->sf = this;
    if (auto* s3 = hero->sprite3d()) s3->hideWeapon(true);
    g.hero = hero;
    hero->targetRotation = rot;
    // g.hero, heroApi and the script's "hero" all have to be moved to the new object, or part of
    // the game would go on driving the removed one.
    g.heroApi = hero.get();
    g.heroApi->setLock(true);
    if (g.script) g.script->setEnt(rt::String("hero"), hero);
    mob->moveLock = true;
    mob->sf = this;
    mobX = mob->sprite->x;
    hero->target = mob;
    mob->target = hero;
    if (g.ui) g.ui->set_visible(false);
    // The bars: only their portraits until the layout cuts the rest.
    auto parts = [](int x, int y, int w, int h) {
        auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("ui/sf/SFparts.png"));
        return img->toTile()->sub(x, y, w, h);
    };
    hBar.icon = rt::create<h2d::Bitmap>(parts(18, 1545, 152, 94));
    mBar.icon = rt::create<h2d::Bitmap>(parts(18, 1660, 152, 94));
    mBar.mob = true;
    counter.bar = rt::create<h2d::Sprite>();
    s2d->add(counter.bar, 1);
    counter.bg = rt::create<h2d::Bitmap>(parts(18, 20, 175, 175), counter.bar);
    // Shifts the 175-wide tile by half its size (87.5, cut to 87) so it is centred on the bar's
    // origin, as the text below is by its own width and height.
    counter.bg->tile->dx -= 87, counter.bg->tile->dy -= 87;
    counter.tf = rt::create<h2d::Text>(hxd::Res::get_loader()
                                           ->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/viga_regular_52.fnt"))
                                           ->toFont(),
                                       counter.bar);
    counter.tf->set_text(rt::String("99"));
    counter.tf->set_x(-counter.tf->get_textWidth() / 2.0);
    counter.tf->set_y(-counter.tf->get_textHeight() / 2.0);
    for (auto* b : {hBar.icon.get(), mBar.icon.get(), counter.bg.get()}) b->smooth = true;
    counter.tf->smooth = true;
    counter.value = 99.9;
    onResize();
    buildTouchButton();
    if (g.input) g.input->setInputState(InputState::STREETFIGHTER);
    // With the "phase2" flag set the match begins in phase 1, and the opponent is put in place at
    // once instead of waiting for start.
    phase = g.logic && g.logic->hasFlag(rt::String("phase2")) ? 1 : 0;
    if (phase == 1) mob->initRound(mobX, oy, oz);
    rt::Ref<StreetFighter> self(this);
    waitUntil([self] { return !self->game->scroll || !self->game->scroll->lock; },
              [self, delayed] {
                  if (delayed)
                      self->wait(2.5, [self] { self->start(); });
                  else
                      self->start();
              });
}

// Releases the fighters, places them and opens round 0. If the UI exists and is not paused it is
// paused last, and since update returns early while paused, the clock and camera hold until play
// resumes.
void StreetFighter::start() {
    Game& g = *game;
    if (g.ui) g.ui->hideAchieve();
    lockHero = false;
    if (g.heroApi) g.heroApi->setLock(false);
    mob->moveLock = false;
    initRound();
    nextRound(0);
    if (g.ui && !g.ui->isPaused()) g.ui->togglePause();
    onResize();
}

// Per-frame work: clock, camera target, bars and the two onlookers. The null tests matter after
// remove, which clears both fighters.
void StreetFighter::update(double dt) {
    if (ended || !hero || !mob) return;
    if (game->ui && game->ui->isPaused()) return;
    double hx = hero->sprite->x, mx = mob->sprite->x;
    double zmax = std::max(hero->sprite->get_z(), mob->sprite->get_z());
    int32_t W = hxd::System::get_width();
    ent::sf::rules::CamOffsets off;
    if (!lockHero) {
        off = ent::sf::rules::camOffsets(hx, mx, W > 0 ? W : 1920);
        // The clock runs only outside a KO and while the hero is not in Sleep. Dividing by 60
        // means a full 99.9 lasts until the dt values add up to 5994.
        if (hero->state != State::Sleep && !isKO) {
            counter.value -= dt / 60;
            counter.tf->set_text(rt::String(ent::sf::rules::counterText(counter.value).c_str()));
            if (counter.value <= 0) {
                bool heroWins = ent::sf::rules::heroWinsTimeOver(hero->life, mob->life);
                ent::sf::Fighter* winner = heroWins ? static_cast<ent::sf::Fighter*>(hero.get()) : mob.get();
                ent::sf::Fighter* loser = heroWins ? static_cast<ent::sf::Fighter*>(mob.get()) : hero.get();
                loser->moveLock = true;
                winner->victory();
            }
        }
    }
    if (game->scroll) {
        // A set camEntity replaces the fighters as camera target: x follows it, while y and z come
        // from the arena, 45.25 and 9 before offsets with oy 47.25 and oz 12. Otherwise the camera
        // takes its x from both fighters and its z from the higher one.
        if (camEntity && camEntity->sprite)
            game->scroll->followPos = rt::create<h3d::Vector>(camEntity->sprite->x, oy - 2 + off.y, oz - 3 + off.z);
        else
            game->scroll->followPos = rt::create<h3d::Vector>(ent::sf::rules::camX(hx, mx), oy + off.y, zmax + off.z);
    }
    updateBar(hBar);
    updateBar(mBar);
    powCoeff += dt;
    for (auto* sp : {deza.get(), vadid.get()}) {
        if (!sp || !sp->sprite) continue;
        sp->targetRotation = std::atan2(hero->sprite->y - sp->sprite->y, hero->sprite->x - sp->sprite->x);
        // Tested on each update, so a cheer begins about once in 200 updates per onlooker, and not
        // while the hero is dead.
        if (!hero->isDead() && hxd::Math::random() < 0.005) {
            rt::Ref<ent::Entity> s(sp);
            Sprite::PlayOptions o;
            o.onEnd = [s] { s->play(rt::String("stand")); };
            sp->play(rt::String("cheer"), o);
        }
        auto* s3 = dynamic_cast<Sprite3d*>(sp->sprite.get());
        if (!s3) continue;
        if (sp->sprite->get_currentAnim() != rt::String("cheer")) {
            s3->expr(rt::String("neutral"), rt::String(), rt::String());
        } else if (hxd::Math::random() < 0.05) {
            static const char* mouths[] = {"o", "a", "neutral"};
            // The modulo keeps the index within 0 to 2 whatever the rounding of the product.
            s3->expr(rt::String(mouths[static_cast<int>(hxd::Math::random() * 3) % 3]), rt::String(), rt::String());
        }
    }
}

// Puts both fighters back at the x positions recorded in construct. nextRound does not call this
// itself; start calls it just before.
void StreetFighter::initRound() {
    hero->initRound(heroX, oy, oz);
    mob->initRound(mobX, oy, oz);
}

// Resets the clock and clears isKO, which lets KO act again. Index 0, 1 and 2 give the first,
// second and final round messages; anything else throws. The fighters enter Stand only after the
// round message and then the fight message have left the announcer.
void StreetFighter::nextRound(int32_t index) {
    showUI();
    isKO = false;
    counter.value = 99.9;
    counter.tf->set_text(rt::String("99"));
    if (index < 0 || index > 2) rt::throwError(rt::Value(rt::String("round not exist")));
    displayAction(index == 0 ? FontText::FRound1 : index == 1 ? FontText::FRound2 : FontText::FFinalRound);
    rt::Ref<StreetFighter> self(this);
    waitUntil([self] { return self->announcer.empty(); },
              [self] {
                  self->displayAction(FontText::FFight);
                  self->waitUntil([self] { return self->announcer.empty(); },
                                  [self] {
                                      self->hero->set_state(State::Stand);
                                      self->mob->set_state(State::Stand);
                                  });
              });
}

void StreetFighter::KO(ent::sf::Fighter* loserPtr) {
    // A second call in the same round, such as when both fighters fall together, is ignored, so
    // the first loser reported stands.
    if (isKO) return;
    isKO = true;
    rt::Ref<ent::sf::Fighter> loser(loserPtr);
    rt::Ref<ent::sf::Fighter> winner = loser.get() == hero.get() ? rt::Ref<ent::sf::Fighter>(mob) : hero;
    bool heroLost = loser.get() == hero.get();
    if (heroLost && game->state) game->state->sfLostRounds++;
    // Remaining life is what marks a loss on time: a loser at 0 was knocked out, one at 30 ran out
    // of clock.
    bool timeOver = loser->life > 0;
    rt::Ref<StreetFighter> self(this);
    if (timeOver) {
        displayAction(FontText::FTimeOver);
    } else {
        displayAction(FontText::FKO_K);
        // The O comes half a second after the K, so the K must still be in the announcer then for
        // the wait below to cover both letters.
        wait(0.5, [self] { self->displayAction(FontText::FKO_O); });
    }
    waitUntil([self] { return self->announcer.empty(); },
              [self, winner, loser, heroLost, timeOver] {
                  Bar& bar = heroLost ? self->mBar : self->hBar;
                  // One win shows the first mark, two show both. KO only reads `win`, so this
                  // round counts here only if it was added beforehand.
                  if (bar.round1) bar.round1->set_visible(winner->win > 0);
                  if (bar.round2) bar.round2->set_visible(winner->win > 1);
                  winner->set_state(State::Victory);
                  switch (ent::sf::rules::outcome(!heroLost, winner->win, self->phase)) {
                  case ent::sf::rules::Outcome::Win:
                      self->displayAction(FontText::FWin);
                      self->waitUntil([self] { return self->announcer.empty(); }, [self] { self->victoryEnd(); });
                      return;
                  case ent::sf::rules::Outcome::NextPhase: self->nextPhase(); return;
                  case ent::sf::rules::Outcome::Lose:
                      self->displayAction(FontText::FLose);
                      self->waitUntil([self] { return self->announcer.empty(); },
                                      [self] {
                                          if (self->game->logic) self->game->logic->die();
                                      });
                      return;
                  default: break;
                  }
                  // Normally the transition starts after 2 seconds. A perfect win shows its
                  // message at 2 and moves the transition to 4, leaving it 2 seconds on screen; a
                  // loss on time never earns it.
                  double pause = 2;
                  if (!timeOver && ent::sf::rules::perfect(winner->life, winner->maxLife, loser->life)) {
                      self->wait(2, [self] { self->displayAction(FontText::FPerfect); });
                      pause = 4;
                  }
                  self->wait(pause, [self] {
                      self->screenTransition([self] {
                          self->nextRound(ent::sf::rules::roundIndex(self->hero->win, self->mob->win));
                      });
                  });
              });
}

// Restarts the match at a higher phase: wins, power and round marks are cleared, the opponent
// plays "standup", and nextRound(0) follows once that animation and the script's part are done.
void StreetFighter::nextPhase() {
    hideUI();
    phase++;
    // The qualified call goes straight to the base class's play, bypassing any override in the
    // fighter class.
    hero->ent::Entity::play(rt::String("stand"));
    hero->moveLock = true;
    // Faces the target: with the hero at x 10 and the target at 6 the scale is -1, otherwise 1.
    hero->setScaleX(hero->target && hero->target->sprite->x < hero->sprite->x ? -1 : 1);
    hero->win = mob->win = 0;
    hero->power = mob->power = 0;
    for (Bar* b : {&hBar, &mBar}) {
        if (b->round1) b->round1->set_visible(false);
        if (b->round2) b->round2->set_visible(false);
    }
    mob->set_state(State::RTC);
    rt::Ref<StreetFighter> self(this);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        auto m = self->mob;
        m->play(rt::String("stand"));
        m->setScaleX(m->target && m->target->sprite->x < m->sprite->x ? -1 : 1);
        // Given to the script as its continuation, so it may run much later; the `ended` test
        // covers a match closed by then. Without a script it runs directly.
        auto resume = [self] {
            if (self->ended) return;
            self->screenTransition([self] { self->nextRound(0); });
        };
        if (self->game->script)
            self->game->script->call(rt::String("nextPhase"),
                                     {rt::Value(rt::create<ScriptEntity>(rt::Ref<ent::Entity>(m), self->game->script))},
                                     resume);
        else
            resume();
    };
    mob->play(rt::String("standup"), o);
}

// Undoes the swap made in construct. The match's pass is dropped first, then the camera is handed
// back, and the new hero is created only when that has completed.
void StreetFighter::victoryEnd() {
    Game& g = *game;
    if (g.view) g.view->removePass(hxd::IRef<hxd::AppScene>(s2d.get()));
    if (g.scroll) g.scroll->follow = hero;
    rt::Ref<StreetFighter> self(this);
    auto next = [self] {
        self->hero->ent::Entity::play(rt::String("stand"));
        self->wait(0.05, [self] {
            Game& g = *self->game;
            // The position must be read before the fighter is removed, since the normal hero is
            // created at that spot and turned towards the opponent.
            double x = self->hero->sprite->x, y = self->hero->sprite->y;
            self->hero->remove();
            if (g.input) g.input->rollbackInputState();
            if (self->touchTimerMenu && self->touchTimerMenu->parent) self->touchTimerMenu->remove();
            auto h = rt::create<ent::z::Hero>(x, y);
            h->targetRotation = std::atan2(self->mob->sprite->y - y, self->mob->sprite->x - x);
            h->set_rotation(h->targetRotation);
            g.hero = h;
            g.heroApi = h.get();
            if (g.scroll) g.scroll->follow = h;
            if (g.script) {
                g.script->setEnt(rt::String("hero"), h);
                g.script->setEnt(rt::String("p"), self->mob);
            }
            // The order matters: remove clears endGame, so it is moved out first, and `ended` is
            // set before closing so pending waits drop their callbacks. `end` runs last, when the
            // new hero is in place and the window is gone.
            auto end = std::move(self->endGame);
            self->endGame = nullptr;
            self->ended = true;
            self->remove();
            if (end) end();
        });
    };
    if (g.scroll)
        g.scroll->setScrollCamera(rt::String(), next);
    else
        next();
}

// Cuts the references between window, fighters and callbacks. The fighters target each other, so
// both links are cleared before the pointers are dropped.
void StreetFighter::remove() {
    ui::Window::remove();
    endGame = nullptr;  // the script's continuation, which holds the script and what it binds
    if (mob) mob->sf = nullptr, mob->target = nullptr;
    if (hero) hero->target = nullptr;
    hero = nullptr;
    mob = nullptr;
    camEntity = nullptr;
    deza = vadid = nullptr;
    // The pause button's handlers hold this window, which holds the button.
    if (touchTimerMenu) {
        // victoryEnd may already have detached the button, hence the parent test.
        if (touchTimerMenu->parent) touchTimerMenu->remove();
        touchTimerMenu->onPush = nullptr;
        touchTimerMenu->onRelease = nullptr;
        touchTimerMenu = nullptr;
    }
}

StreetFighter::StreetFighter() = default;
StreetFighter::~StreetFighter() = default;

}  // namespace logic
