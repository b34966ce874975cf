// Characters headless: construction by era and kind, the patrol chain with its stops, reversals and
// the hero in the way, gravity sub-steps, turning, the tip, the talk guard and both talks, the card
// duel's outcomes, and the characters' own specials.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "failure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/Npc.h"
#include "ent/z/Hero.h"
#include "game/Action.h"
#include "game/Sprite3d.h"
#include "game/Texts.h"
#include "h2d/Anim.h"
#include "h2d/col/Bounds.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "logic/Logic.h"
#include "ui/Dialog.h"
#include "ui/UI.h"
#include "logic/cg/CardGame.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "map/fx/Env.h"
#include "hxd/Timer.h"
#include "rt/Array.h"
#include "rt/MainLoop.h"
#include "rt/Trace.h"

namespace npc_test {

using entitytest::EntityTest;
using test::failure;

namespace {

rt::Ref<map::Trigger> patrol(int x, int y, int w, int h, Direction d, rt::Value wait = rt::Value()) {
    auto a = ActionBuilder::build(rt::Array::of({rt::Value(int(Action::Patrol)), rt::Array::of({rt::Value(int(d))}), wait,
                                                 rt::Value()}));
    return rt::create<map::Trigger>(x, y, w, h, a);
}

rt::Ref<ent::Npc> npc(const char* kind, double x, double y, const char* card = nullptr) {
    return rt::create<ent::Npc>(rt::String(kind), rt::String(), card ? rt::String(card) : rt::String(), x, y);
}

// Steps until the predicate holds (at most n steps); the steps taken.
template <class F>
int until(EntityTest* t, Game& g, F f, int n = 2000) {
    int k = 0;
    while (!f() && k < n) {
        g.dt = 1;
        hxd::Timer::deltaT = 1.0 / 60;
        for (size_t i = 0; i < g.entities.size(); i++) g.entities[i]->update(1);
        g.event->update(1);
        k++;
    }
    return k;
}

// The hero put out of the way.
void away(Game& g) {
    g.hero->sprite->set_x(1);
    g.hero->sprite->set_y(15);
}

}  // namespace

TEST_F(EntityTest, CharacterConstructionByEraAndKind) {
    Game& g = start();
    auto t = npc("TipsTree", 3, 3);
    EXPECT_EQ(t->id.utf8(), "tipsTree");
    EXPECT_EQ(t->sprite->dir, 9);
    EXPECT_TRUE(t->isCollide);  // top-down
    EXPECT_DOUBLE_EQ(t->collideBounds->yMin, -0.6);  // past: 0.8 × 0.6
    EXPECT_EQ(t->targetRotation, M_PI / 2);
    g.mode = Game::Platform;
    auto p = npc("Bob", 3, 3);
    EXPECT_FALSE(p->isCollide);
    EXPECT_TRUE(p->allowGravity);
    EXPECT_DOUBLE_EQ(p->hitBounds->xMin, -1.25);  // past platform: hit 2.5 × 2.5
    g.mode = Game::TopDown;
    g.state->currentTime = 1;
    auto m = npc("ManaTree", 5, 8);
    EXPECT_EQ(m->sprite->get_currentAnim().utf8(), "cursed");
    EXPECT_DOUBLE_EQ(m->hitBounds->yMin, 1.0);
    EXPECT_DOUBLE_EQ(m->hitBounds->yMax, 2.0);
    EXPECT_EQ(m->sprite->y, 5);
    g.state->currentTime = 2;
    auto f = npc("TipsTree", 3, 3);
    EXPECT_TRUE(f->is3D);
    EXPECT_EQ(dynamic_cast<Sprite3d&>(*f->sprite).ray, 4);
    EXPECT_DOUBLE_EQ(f->collideBounds->xMin, -1.2);
    EXPECT_DOUBLE_EQ(f->hitBounds->yMin, -1.0);  // centred 1 × 2
    // The allies never look for a patrol.
    g.state->currentTime = 0;
    g.level->triggers = {patrol(2, 2, 4, 4, Direction::Right)};
    EXPECT_FALSE(npc("Deza", 3, 3)->patrol);
    auto walker = npc("Walker", 3, 3);
    EXPECT_TRUE(walker->patrol);
    EXPECT_FALSE(walker->isCollide);
}

TEST_F(EntityTest, PatrolChainStopsTurnsAndWaitsOnlyForwards) {
    Game& g = start();
    away(g);
    auto right = patrol(10, 4, 4, 2, Direction::Right, rt::Value(0.5));
    auto up = patrol(13, 1, 1, 5, Direction::Up);
    auto copy = patrol(10, 4, 4, 2, Direction::Down);  // the same rectangle as `right`
    g.level->triggers = {right, up, copy};
    auto w = npc("Walker", 10.5, 5);
    ASSERT_EQ(w->patrol.get(), right.get());
    until(this, g, [&] { return !w->patrol; });
    EXPECT_EQ(w->sprite->x, 13.5);
    EXPECT_EQ(w->sprite->get_currentAnim().utf8(), "stand");  // waits half a second
    int waited = until(this, g, [&] { return bool(w->patrol); });
    EXPECT_NEAR(waited, 30, 1);
    EXPECT_EQ(w->patrol.get(), up.get());
    // The end of the path: back along the same trigger, reversed.
    until(this, g, [&] { return w->patrolInv; });
    EXPECT_DOUBLE_EQ(w->sprite->y, 1.7);
    EXPECT_EQ(w->patrol.get(), up.get());
    until(this, g, [&] { return w->patrol.get() != up.get(); });
    EXPECT_DOUBLE_EQ(w->sprite->y, 5.7);
    // Reversed, the first trigger is walked leftwards with no wait; the copy is never chosen.
    ASSERT_EQ(w->patrol.get(), right.get());
    until(this, g, [&] { return !w->patrolInv; });
    EXPECT_EQ(w->sprite->x, 10.5);
    EXPECT_EQ(w->patrol.get(), right.get());
}

TEST_F(EntityTest, PatrolStopsForTheHero) {
    Game& g = start();
    g.level->triggers = {patrol(2, 4, 10, 2, Direction::Right)};
    auto w = npc("Walker", 2.5, 5);
    g.hero->sprite->set_x(3.2);  // the hero's box (0.6 wide) just past the walker's
    g.hero->sprite->set_y(5);
    step(g);
    EXPECT_EQ(w->sprite->x, 2.5);
    EXPECT_EQ(w->sprite->get_currentAnim().utf8(), "stand");
    g.hero->sprite->set_x(8);
    step(g);
    EXPECT_GT(w->sprite->x, 2.5);
    EXPECT_EQ(w->sprite->get_currentAnim().utf8(), "move");
}

TEST_F(EntityTest, CharacterFallsInSubStepsAndTurns) {
    Game& g = start();
    g.mode = Game::Platform;
    away(g);
    struct Mover : ent::Npc {
        std::vector<double> moves;
        bool move(double dx, double dy) override {
            moves.push_back(dy);
            return ent::Npc::move(dx, dy);
        }
    };
    auto m = rt::create<Mover>(rt::String("Bob"), rt::String(), rt::String(), 5.0, 3.0);
    m->update(0.5);
    EXPECT_EQ(m->moves.size(), 1u);
    m->moves.clear();
    m->update(2.7);
    ASSERT_EQ(m->moves.size(), 2u);
    EXPECT_DOUBLE_EQ(m->moves[0], m->moves[1]);
    // Futur: a target 3 radians away is still approached after 14 updates at dt 1.
    g.mode = Game::TopDown;
    g.state->currentTime = 2;
    auto t = npc("Bob", 5, 5);
    t->set_rotation(0);
    t->targetRotation = 3;
    for (int i = 0; i < 14; i++) t->update(1);
    EXPECT_NEAR(t->get_rotation(), 2.8, 1e-9);
    t->update(1);
    EXPECT_EQ(t->get_rotation(), 3);
}

TEST_F(EntityTest, CardTipAndTalkGuard) {
    Game& g = start();
    auto c = npc("Gambler", 5, 5, "Ace");
    EXPECT_TRUE(c->getActionTip().isNull());  // no introduction yet
    g.logic->setFlag(rt::String("CapitalInterior.introCards"));
    EXPECT_EQ(c->getActionTip().utf8(), "<img src=\"ico/Att\"/> : null <img src=\"ico/Card\"/> ");
    g.state->cards.push_back(rt::String("Ace"));
    EXPECT_EQ(c->getActionTip().utf8(), "<img src=\"ico/Att\"/> : null ");
    g.heroApi->setLock(true);
    EXPECT_TRUE(c->getActionTip().isNull());
    g.heroApi->setLock(false);
    // The talk: 0.2 s after the last one refused, 0.3 s taken.
    double now = 100;
    ent::Npc::clock = [&] { return now; };
    int talks = 0, starts = 0, ends = 0;
    c->script = [&](rt::Callback<void()> end) {
        talks++;
        EXPECT_TRUE(c->talking);
        end();
    };
    EXPECT_TRUE(c->heroAction([&] { starts++; }, [&] { ends++; }));
    EXPECT_EQ(talks, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(c->talking);
    EXPECT_EQ(c->lastDialog, 100);
    now = 100.2;
    EXPECT_FALSE(c->heroAction([&] { starts++; }, nullptr));
    now = 100.3;
    EXPECT_TRUE(c->heroAction([&] { starts++; }, nullptr));
    EXPECT_EQ(starts, 2);
    // Without a script: taken silently, refused in platform mode.
    auto quiet = npc("Quiet", 3, 3);
    EXPECT_TRUE(quiet->heroAction(nullptr, nullptr));
    g.mode = Game::Platform;
    EXPECT_FALSE(quiet->heroAction(nullptr, nullptr));
    ent::Npc::clock = [] { return rt::stamp(); };
}

TEST_F(EntityTest, TwoDimensionalTalkTurnsUnlessTheRowSaysStill) {
    Game& g = start();
    g.hero->sprite->set_x(5);
    g.hero->sprite->set_y(8);
    auto turner = npc("Turner", 5, 5), still = npc("Still", 5, 5);
    turner->set_rotation(0);
    still->set_rotation(0);
    auto say = [](rt::Callback<void()> end) { end(); };
    turner->talkSequence(say, nullptr);
    still->talkSequence(say, nullptr);
    EXPECT_DOUBLE_EQ(turner->get_rotation(), M_PI / 2);
    EXPECT_EQ(still->get_rotation(), 0);
    // With restoreRot the facing goes back when the talk ends; autoTurn false starts at once.
    turner->targetRotation = 1;
    turner->restoreRot = true;
    turner->talkSequence(say, nullptr);
    EXPECT_EQ(turner->targetRotation, 1);
    turner->autoTurn = false;
    turner->set_rotation(0);
    turner->talkSequence(say, nullptr);
    EXPECT_EQ(turner->get_rotation(), 0);
}

TEST_F(EntityTest, ThreeDimensionalTalkWaitsForBothTurns) {
    Game& g = start();
    g.state->currentTime = 2;
    g.level->triggers = {patrol(2, 2, 8, 8, Direction::Right)};
    g.hero->sprite->set_x(5);
    g.hero->sprite->set_y(8);
    auto c = npc("Walker", 5, 5);
    ASSERT_TRUE(c->patrol);
    int talks = 0;
    auto say = [&](rt::Callback<void()> end) {
        talks++;
        end();
    };
    // The character a whole radian short of its turn, on the negative side: the talk waits.
    c->set_rotation(M_PI / 2 - 1);
    g.hero->set_rotation(-M_PI / 2);
    c->talkSequence(say, nullptr);
    EXPECT_TRUE(c->talking);
    EXPECT_DOUBLE_EQ(g.hero->targetRotation, M_PI / 2 + M_PI);
    g.hero->set_rotation(g.hero->targetRotation);
    step(g);
    EXPECT_EQ(talks, 0);
    step(g, 1, 5);  // 0.2 a step
    EXPECT_EQ(talks, 0);
    EXPECT_EQ(c->sprite->get_currentAnim().utf8(), "stand");  // patrolling: "stand", then 0.3 s
    step(g, 1, 15);
    EXPECT_EQ(talks, 0);
    step(g, 1, 6);
    EXPECT_EQ(talks, 1);
    EXPECT_FALSE(c->talking);
}

TEST_F(EntityTest, CardDuelOutcomes) {
    Game& g = start();
    // The sample game's texts: the question, the closing lines and the gift.
    const char* src = std::getenv("QV_SOURCE");
    ASSERT_TRUE(src);
    std::ifstream in(std::string(src) + "/samples/res/texts.xml");
    rt::Ref<rt::Anon> texts = Texts::DATA;
    Texts::load(rt::String(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    g.logic->setFlag(rt::String("CapitalInterior.introCards"));
    // The rules service's windows (question, lines, gift): each one's text kept, then confirmed.
    std::vector<rt::String> said;
    // Held, so that a window opened later at a freed one's address is not taken for it.
    std::vector<rt::Ref<ui::Window>> seen;
    // Long enough for the item reception (1.5 s, the receiving animation, then 1.5 s of show) on
    // the frame clock.
    auto answer = [&] {
        hxd::Timer::deltaT = 1.0 / 60;
        for (int i = 0; i < 360; i++) {
            for (auto& w : g.ui->windows)
                if (auto* s = dynamic_cast<ui::Dialog*>(w.get());
                    s && std::find(seen.begin(), seen.end(), w) == seen.end()) {
                    seen.push_back(w);
                    said.push_back(s->text);
                }
            g.keys->pressed.confirm = true;
            g.event->update(1);
            g.ui->update(1);  // the question's answers are a choice list of the HUD
        }
        g.keys->pressed.confirm = false;
    };
    auto c = npc("Gambler", 5, 5, "Ace");
    auto& hero = dynamic_cast<ent::z::Hero&>(*g.hero);
    // Won: a line from loose_texts, then the card given; the hero unlocked.
    c->heroHit();
    answer();
    EXPECT_TRUE(hero.moveLock);
    EXPECT_FALSE(logic::cg::CardGame::current);  // the ambience first goes to "bright"
    g.env->update(31);
    ASSERT_TRUE(logic::cg::CardGame::current);
    EXPECT_EQ(logic::cg::CardGame::current->state.tag, logic::cg::State::Hero);
    ASSERT_TRUE(logic::cg::CardGame::current->ia);  // the computer plays the "Starter" deck
    logic::cg::CardGame::current->onEnd(true);
    EXPECT_TRUE(hero.moveLock);
    g.env->update(31);  // "dark": the duel puts the level back
    EXPECT_FALSE(logic::cg::CardGame::current);
    g.env->update(31);
    answer();
    EXPECT_TRUE(g.logic->hasCard(rt::String("Ace")));
    ASSERT_GE(said.size(), 3u);  // then the item pop-up
    EXPECT_EQ(said[0].utf8(), "A game of cards?");
    EXPECT_TRUE(said[1] == rt::String("Well played!") || said[1] == rt::String("I lost this one."));
    EXPECT_EQ(said[2].utf8(), "You won. Take this card.");
    EXPECT_EQ(c->getActionTip().utf8(), "<img src=\"ico/Att\"/> : Duel ");
    EXPECT_FALSE(hero.moveLock);
    size_t saidBefore = said.size();
    // Won again, the card owned: no gift.
    c->heroHit();
    answer();
    g.env->update(31);
    logic::cg::CardGame::current->onEnd(true);
    g.env->update(31);
    g.env->update(31);
    answer();
    EXPECT_EQ(said.size(), saidBefore + 2);  // the question and the closing line only
    EXPECT_FALSE(hero.moveLock);
    // Lost: nothing given.
    auto other = npc("Gambler", 6, 5, "Ace");
    g.state->cards.clear();
    other->heroHit();
    answer();
    g.env->update(31);
    logic::cg::CardGame::current->onEnd(false);
    g.env->update(31);
    g.env->update(31);
    answer();
    EXPECT_FALSE(g.logic->hasCard(rt::String("Ace")));
    EXPECT_FALSE(hero.moveLock);
    // Answered no (the rules service's question answers yes, so through the question hook):
    // nothing starts.
    other->cardScript = [](rt::Callback<void(bool)> decide) { decide(false); };
    other->heroHit();
    other->cardScript = nullptr;
    EXPECT_FALSE(logic::cg::CardGame::current);
    EXPECT_FALSE(hero.moveLock);
    // A card without a deck: traced, unlocked.
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& t, const rt::TracePos&) { traces.push_back(t.utf8()); });
    npc("Gambler", 7, 5, "Blank")->heroHit();
    answer();
    rt::setTraceHandler(nullptr);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "No deck for Blank");
    EXPECT_FALSE(logic::cg::CardGame::current);
    EXPECT_FALSE(hero.moveLock);
    // A hit hook takes the hit instead.
    int hits = 0;
    other->onHitScript = [&](rt::Callback<void()>) { hits++; };
    other->heroHit();
    EXPECT_EQ(hits, 1);
    EXPECT_FALSE(hero.moveLock);
    Texts::DATA = texts;
}

TEST_F(EntityTest, CharacterSpecials) {
    Game& g = start();
    auto c = npc("Mushboss", 5, 5);
    int ends = 0;
    auto onEnd = [&] { ends++; };
    c->scriptSpecial(rt::String("autoTurn"), rt::Value(false), onEnd);
    c->scriptSpecial(rt::String("gravity"), rt::Value(false), onEnd);
    c->scriptSpecial(rt::String("restoreRot"), rt::Value(true), onEnd);
    EXPECT_FALSE(c->autoTurn);
    EXPECT_FALSE(c->allowGravity);
    EXPECT_TRUE(c->restoreRot);
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(failure([&] { c->scriptSpecial(rt::String("summonMushFx"), rt::Value(), onEnd); }),
              "fx is null : startMushFx must be called before");
    EXPECT_EQ(ends, 3);
    c->scriptSpecial(rt::String("startMushFx"), rt::Value(), onEnd);
    ASSERT_TRUE(c->fx);
    EXPECT_EQ(c->fx->frames.size(), 4u);
    EXPECT_EQ(c->fx->x, 5 * 16);
    EXPECT_EQ(c->fx->y, 5.6 * 16);
    rt::Ref<h2d::Anim> fx = c->fx;
    for (int round = 0; round < 2; round++) {
        c->scriptSpecial(rt::String("summonMushFx"), rt::Value(), onEnd);
        EXPECT_EQ(fx->frames.size(), 5u);
        fx->onAnimEnd();
        EXPECT_EQ(fx->frames.size(), 9u);
        fx->onAnimEnd();
        EXPECT_EQ(fx->parent, nullptr);
        EXPECT_EQ(c->fx.get(), fx.get());
    }
    EXPECT_EQ(ends, 6);
    // patrolEnd: the script decides when the path goes on; none turns back at once.
    auto t = patrol(2, 8, 4, 2, Direction::Right);
    g.level->triggers = {t};
    away(g);
    auto w = npc("Walker", 2.5, 9);
    rt::Ref<rt::Function> resume;
    w->scriptSpecial(rt::String("patrolEnd"), rt::Value(rt::fn([&](rt::Ref<rt::Function> next) { resume = next; })), onEnd);
    ASSERT_TRUE(w->patrolEnd);
    until(this, g, [&] { return !w->patrol; });
    step(g);
    EXPECT_FALSE(w->patrol);
    ASSERT_TRUE(resume);
    resume->call({});
    EXPECT_EQ(w->patrol.get(), t.get());
    w->scriptSpecial(rt::String("patrolEnd"), rt::Value(), onEnd);
    EXPECT_FALSE(w->patrolEnd);
    // Other names go to the entity's.
    EXPECT_EQ(failure([&] { c->scriptSpecial(rt::String("fly"), rt::Value(), onEnd); }), "Unknown special action fly");
    c->scriptSpecial(rt::String("hide"), rt::Value(), onEnd);
    EXPECT_FALSE(c->sprite->get_visible());
}

TEST_F(EntityTest, TeleportEndsWhenItsParticlesFade) {
    Game& g = start();
    g.state->currentTime = 2;
    auto c = npc("Bob", 5, 5);
    int ends = 0;
    c->scriptSpecial(rt::String("tp"), rt::Value(), [&] { ends++; });
    step(g);
    EXPECT_EQ(ends, 0);
    int n = until(this, g, [&] { return ends > 0; }, 500);
    EXPECT_LT(n, 500);
    EXPECT_LT(c->sprite->get_alpha(), 1);
}

}  // namespace npc_test
