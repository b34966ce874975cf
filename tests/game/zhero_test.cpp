// The top-down hero headless: weapon records, speeds and boxes by era, animation names, the input
// step, the knock-back, the sword's reach and its one strike per swing, the context action's
// priority and the gold trigger, hits and blinking, the state machine's consumption of a taken
// action, time stop, the bomb release and a death continuation that outlives the hero.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "failure.h"

#include <cmath>
#include <string>
#include <vector>

#include "ent/Actionable.h"
#include "ent/EntityKind.h"
#include "ent/z/Fighter.h"
#include "ent/z/Hero.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sprite.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Array.h"

namespace zhero_test {

using entitytest::EntityTest;
using ent::z::Hero;
using ent::z::HeroState;
using test::failure;

namespace {

Hero& heroOf(Game& g) { return dynamic_cast<Hero&>(*g.hero); }

// A hero that records what reaches the sprite: the final name and options.
class ProbeHero : public Hero {
public:
    std::string lastName;
    std::optional<double> lastSpeed;
    std::optional<bool> lastLoop;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) override {
        Hero::setAnimOptions(name, o);
        lastName = name.utf8();
        lastSpeed = o.speed;
        lastLoop = o.loop;
    }
};

// A target that counts its hurts and blocks when asked.
class Target : public ent::z::Fighter {
public:
    int hurts = 0, blocks = 0;
    bool blocking = false;
    void construct(double x, double y, double halfW, double halfH) {
        Fighter::construct(ent::EntityKind::mob(rt::String("Bat")), x, y);
        life = 100;
        mass = 1;
        hitBounds->set(-halfW, -halfH, halfW, halfH);
    }
    void hurt(ent::Entity* by, const rt::Ref<rt::Anon>& w, const rt::Value& extra) override {
        hurts++;
        if (!blocking) Fighter::hurt(by, w, extra);
    }
    void hitBlock() override { blocks++; }
};

// An interactive object offering "talk".
class Talker : public ent::Actionable {
public:
    int actions = 0;
    void construct(double x, double y) { Actionable::construct(ent::EntityKind::plain(ent::EntityKind::ENull), x, y); }
    rt::String getActionTip() override { return rt::String("talk"); }
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override {
        actions++;
        if (onStart) onStart();
        if (onEnd) onEnd();
        return true;
    }
};

rt::Ref<map::Trigger> gold(int x, int y, int amount) {
    return rt::create<map::Trigger>(
        x, y, 1, 1, ActionBuilder::build(rt::Array::of({rt::Value(int(Action::Gold)), rt::Value(amount)})));
}

void noCollide(bool off) { Game::Props->set(rt::String("collide"), !off); }

}  // namespace

TEST(ZHeroRules, WeaponRecordsByEra) {
    using ent::RestrictTime;
    using ent::WeaponKind;
    struct Row {
        WeaponKind k;
        RestrictTime era;
        double range, arc, pushback, rootTime, damageFactor;
    };
    for (Row r : {Row{WeaponKind::WSword, RestrictTime::Past, 1.2, 0.55 * M_PI, 0.16, 0.05, 0},
                  Row{WeaponKind::WSword, RestrictTime::Present, 1.5, 0.55 * M_PI, 0.25, 0.05, 0},
                  Row{WeaponKind::WSword, RestrictTime::Futur, 2.1, 0.8 * M_PI, 0.3, 0.05, 0},
                  Row{WeaponKind::WSwordLimit, RestrictTime::Past, 5, 0, 0.3, 0.05, 3},
                  Row{WeaponKind::WSwordLimit, RestrictTime::Present, 6, 0, 0.4, 0.05, 3},
                  Row{WeaponKind::WSwordLimit, RestrictTime::Futur, 8, 0, 0.5, 0.05, 3},
                  Row{WeaponKind::WShield, RestrictTime::Present, 0, 0, 0, 0, 0}}) {
        auto w = Hero::weaponRecord(r.k, r.era);
        auto f = [&](const char* n) { return w->get(rt::String(n)).toFloat(); };
        EXPECT_DOUBLE_EQ(f("range"), r.range) << int(r.k) << "/" << int(r.era);
        EXPECT_DOUBLE_EQ(f("arc"), r.arc);
        EXPECT_DOUBLE_EQ(f("pushback"), r.pushback);
        EXPECT_DOUBLE_EQ(f("rootTime"), r.rootTime);
        EXPECT_DOUBLE_EQ(f("damageFactor"), r.damageFactor);
        EXPECT_EQ(f("lateness"), 0);
        EXPECT_EQ(f("reload"), 0);
    }
    EXPECT_EQ(failure([] { Hero::weaponRecord(ent::WeaponKind::WBullet01, ent::RestrictTime::Past); }),
              "TODO: set weapon WBullet01");
}

TEST(ZHeroRules, StatesAreEqualByConstructorAndArguments) {
    auto w = rt::create<rt::Anon>();
    EXPECT_TRUE(HeroState{} == HeroState{HeroState::Stand});
    EXPECT_FALSE(HeroState{} == HeroState{HeroState::Dead});
    EXPECT_TRUE(HeroState::hurt(nullptr, w) == HeroState::hurt(nullptr, w));
    EXPECT_FALSE(HeroState::hurt(nullptr, w) == HeroState::hurt(nullptr, rt::create<rt::Anon>()));
}

TEST_F(EntityTest, ZHeroSpeedsAndBoxesByEra) {
    Game& g = start();
    struct Row {
        int time, mode;
        const char* mainHero;
        double speed;
        double cx0, cy0, cx1, cy1;  // collision box
        double hx0, hy0, hx1, hy1;  // hit box
    };
    for (Row r : {Row{0, 0, "", 0.052, -0.3, -0.55, 0.3, 0.05, -0.25, -0.8, 0.25, 0},
                  Row{1, 0, "", 0.067, -0.3, -0.6, 0.3, 0, -0.25, -0.9, 0.25, -0.1},
                  Row{2, 0, "", 0.1014, -0.3, -0.5, 0.3, 0.1, -0.3, -0.6, 0.3, 0},
                  Row{2, 2, "", 0.036, -0.3, -0.5, 0.3, 0.1, -0.3, -0.6, 0.3, 0},
                  Row{1, 0, "Armor", 0.067 * 0.7, -0.3, -0.6, 0.3, 0, -0.25, -0.9, 0.25, -0.1}}) {
        g.state->currentTime = r.time;
        g.mode = r.mode;
        g.state->mainHero = *r.mainHero ? rt::String(r.mainHero) : rt::String();
        auto h = rt::create<Hero>(5.5, 5.5);
        SCOPED_TRACE(std::to_string(r.time) + " mode " + std::to_string(r.mode) + " " + r.mainHero);
        EXPECT_NEAR(h->speed, r.speed, 1e-12);
        EXPECT_NEAR(h->speedRef, r.speed, 1e-12);
        auto& c = *h->collideBounds;
        auto& b = *h->hitBounds;
        EXPECT_NEAR(c.xMin, r.cx0, 1e-12);
        EXPECT_NEAR(c.yMin, r.cy0, 1e-12);
        EXPECT_NEAR(c.xMax, r.cx1, 1e-12);
        EXPECT_NEAR(c.yMax, r.cy1, 1e-12);
        EXPECT_NEAR(b.xMin, r.hx0, 1e-12);
        EXPECT_NEAR(b.yMin, r.hy0, 1e-12);
        EXPECT_NEAR(b.xMax, r.hx1, 1e-12);
        EXPECT_NEAR(b.yMax, r.hy1, 1e-12);
        EXPECT_EQ(h->life, 30);
        EXPECT_DOUBLE_EQ(h->rotationVar, 0.5);
        EXPECT_EQ(h->state.kind, HeroState::Stand);
        EXPECT_EQ(h->wkind, ent::WeaponKind::WSword);
        // The armour never attacks.
        EXPECT_EQ(h->attackDelay > 1e9, std::string(r.mainHero) == "Armor");
        h->remove();
    }
    g.mode = 0;
    g.state->mainHero = rt::String();
}

TEST_F(EntityTest, ZHeroAnimationNames) {
    Game& g = start();
    struct Row {
        int time;
        bool box, boat, wing;
        const char* asked;
        std::optional<double> speed;
        const char* played;
        std::optional<double> playedSpeed;
    };
    for (Row r : {Row{0, false, false, false, "attack", std::nullopt, "attack", 2.5},
                  Row{1, false, false, false, "attack", std::nullopt, "attack", 3.0},
                  Row{1, false, false, false, "stand", std::nullopt, "stand", 1.3},
                  Row{0, false, false, false, "stand", std::nullopt, "stand", std::nullopt},
                  Row{1, true, false, false, "stand", std::nullopt, "standBox", std::nullopt},
                  Row{0, false, true, false, "stand", std::nullopt, "move_boat", 0.7},
                  Row{0, false, true, false, "stand", 2.0, "move_boat", 1.4},
                  Row{0, false, true, false, "hurt", std::nullopt, "hurt_boat", 1.5},
                  Row{1, false, false, true, "stand", std::nullopt, "move_wing", 5.0},
                  Row{0, false, false, true, "move", std::nullopt, "move_wing", 3.0},
                  Row{2, false, false, true, "stand", std::nullopt, "", 1.0}}) {
        g.state->currentTime = r.time;
        g.state->heroFlags = r.box ? std::optional<int32_t>(1) : std::nullopt;
        auto h = rt::create<ProbeHero>(5.5, 5.5);
        h->onBoat = r.boat;
        h->onWing = r.wing;
        std::optional<Sprite::PlayOptions> o;
        if (r.speed) {
            o.emplace();
            o->speed = r.speed;
        }
        h->play(rt::String(r.asked), o);
        SCOPED_TRACE(std::to_string(r.time) + " " + r.asked + " -> " + r.played);
        EXPECT_EQ(h->lastName, r.played);
        ASSERT_EQ(h->lastSpeed.has_value(), r.playedSpeed.has_value());
        if (r.playedSpeed) { EXPECT_NEAR(*h->lastSpeed, *r.playedSpeed, 1e-12); }
        if (std::string(r.asked) == "attack") { EXPECT_EQ(h->lastLoop, std::optional<bool>(false)); }
        EXPECT_TRUE(h->animPlayed);
        h->remove();
    }
    g.state->heroFlags = std::nullopt;
}

TEST_F(EntityTest, ZHeroInputStepAndFacing) {
    Game& g = start();
    Hero& h = heroOf(g);
    struct Row {
        double ax, ay;
        bool boat, wing;
        double kx, ky;  // the step in units of speed
    };
    for (Row r : {Row{0.45, 0, false, false, 0.5, 0}, Row{0.95, 0, false, false, 1, 0}, Row{1, 0, false, false, 1, 0},
                  Row{-0.09, 0, false, false, -0.1, 0}, Row{1, 1, false, false, 1, 1}, Row{0, -1, true, false, 0, -1.5},
                  Row{1, 0, false, true, 3, 0}, Row{1, 0, true, true, 4.5, 0}}) {
        g.keys->down.xAxis = r.ax, g.keys->down.yAxis = r.ay;
        h.onBoat = r.boat, h.onWing = r.wing;
        auto [dx, dy] = h.inputStep(2);
        EXPECT_NEAR(dx, r.kx * h.speed * 2, 1e-12) << r.ax << "," << r.ay;
        EXPECT_NEAR(dy, r.ky * h.speed * 2, 1e-12) << r.ax << "," << r.ay;
    }
    h.onBoat = h.onWing = false;
    // Walking right in the open: the hero moves at full speed and faces right.
    noCollide(true);
    h.setDir(9);
    g.keys->down.xAxis = 1, g.keys->down.yAxis = 0;
    double x0 = h.sprite->x;
    step(g);
    EXPECT_NEAR(h.sprite->x - x0, h.speed, 1e-9);
    EXPECT_EQ(h.sprite->dir, 6);
    EXPECT_EQ(h.sprite->get_currentAnim().utf8(), "move");
    // While frozen by an exclamation it stays and stands.
    h.stopMoving = true;
    x0 = h.sprite->x;
    step(g);
    EXPECT_EQ(h.sprite->x, x0);
    EXPECT_EQ(h.sprite->get_currentAnim().utf8(), "stand");
    h.stopMoving = false;
    // Time stop at half speed: a 2D hero only rescales its step (twice the world's step).
    g.stopTime = true;
    g.speed = 0.5;
    x0 = h.sprite->x;
    step(g, 0.5);
    EXPECT_NEAR(h.sprite->x - x0, h.speed, 1e-9);
    g.stopTime = false;
    g.speed = 1;
    g.keys->down.xAxis = 0;
    noCollide(false);
}

TEST_F(EntityTest, ZHeroKnockBackLasts17StepsAndCoversAbout19Tiles) {
    Game& g = start();
    Hero& h = heroOf(g);
    noCollide(true);
    h.sprite->set_x(8), h.sprite->set_y(8);
    auto by = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 7.0, 8.0);
    h.set_state(HeroState::hurt(by.get(), nullptr));
    EXPECT_TRUE(h.hurtLock);
    EXPECT_TRUE(h.isLocked());
    EXPECT_EQ(h.sprite->get_currentAnim().utf8(), "hurt");
    int steps = 0;
    while (h.state.kind == HeroState::Hurt && steps < 100) {
        step(g);
        steps++;
    }
    // 17 moving steps, then the step that finds the speed spent and stands.
    EXPECT_EQ(steps, 18);
    EXPECT_NEAR(h.sprite->x - 8, 1.9, 0.05);
    EXPECT_EQ(h.sprite->y, 8);
    EXPECT_EQ(h.state.kind, HeroState::Stand);
    EXPECT_FALSE(h.hurtLock);
    // Without life, the end of the knock-back is death, and death sticks.
    h.life = 0;
    h.set_state(HeroState::hurt(by.get(), nullptr));
    step(g, 1, 30);
    EXPECT_EQ(h.state.kind, HeroState::Dead);
    EXPECT_TRUE(h.moveLock);
    h.set_state(HeroState{});
    EXPECT_EQ(h.state.kind, HeroState::Dead);
    h.scriptSpecial(rt::String("stand"), rt::Value(), nullptr);
    EXPECT_EQ(h.state.kind, HeroState::Stand);
    noCollide(false);
}

TEST_F(EntityTest, ZHeroSwordReachByEraAndOnceASwing) {
    Game& g = start();
    struct Row {
        int time;
        double dist;
        bool hit;
    };
    for (Row r : {Row{0, 1.15, true}, Row{0, 1.25, false}, Row{1, 1.45, true}, Row{1, 1.55, false}}) {
        g.state->currentTime = r.time;
        auto h = rt::create<Hero>(4.5, 8.0);
        h->setDir(6);
        // The sweep's height: the collision box's middle, raised by the era's offset for a side facing.
        double yOff = (h->collideBounds->yMin + h->collideBounds->yMax) / 2 - (r.time == 0 ? 0.25 : 0.3);
        auto t = rt::create<Target>(4.5 + r.dist, 8.0 + yOff, 0.02, 0.5);  // thin: only the far points reach it
        h->set_state(HeroState{HeroState::Attack});
        step(g, 1, 5);
        EXPECT_EQ(t->hurts, r.hit ? 1 : 0) << r.time << " at " << r.dist;
        t->remove();
        h->remove();
    }
    // A wide target under many points: hurt once; a blocking one bounces the hero once.
    g.state->currentTime = 0;
    Hero& h = heroOf(g);
    noCollide(true);
    h.sprite->set_x(4.5), h.sprite->set_y(8);
    h.setDir(6);
    auto wide = rt::create<Target>(5.3, 7.7, 0.6, 0.6);
    h.set_state(HeroState{HeroState::Attack});
    step(g, 1, 3);
    EXPECT_EQ(wide->hurts, 1);
    EXPECT_EQ(wide->blocks, 0);
    EXPECT_LT(wide->life, 100);
    // Entity steps do not run the sprite's animation: the swing is ended by hand.
    h.set_state(HeroState{});
    wide->blocking = true;
    h.set_state(HeroState{HeroState::Attack});
    step(g, 1, 3);
    EXPECT_EQ(wide->hurts, 2);
    EXPECT_EQ(wide->blocks, 1);
    EXPECT_EQ(h.pushingBack, 1);
    noCollide(false);
}

TEST_F(EntityTest, ZHeroAttackNeedsASwordAndACoolDownBelowZero) {
    Game& g = start();
    Hero& h = heroOf(g);
    g.state->equip = {rt::String("sword")};
    h.attackDelay = 0;
    EXPECT_FALSE(h.canAttack());
    h.attackDelay = -0.01;
    EXPECT_TRUE(h.canAttack());
    g.state->heroFlags = 1 << int(EntityFlag::FServ);
    EXPECT_FALSE(h.canAttack());
    g.state->heroFlags = std::nullopt;
    g.state->equip.clear();
    EXPECT_FALSE(h.canAttack());
    // The frame update takes the step off the cool-down: from 0, one step makes it attack.
    g.state->equip = {rt::String("sword")};
    h.attackDelay = 0;
    step(g);
    g.keys->pressed.attack = true;
    step(g);
    EXPECT_EQ(h.state.kind, HeroState::Attack);
    g.keys->pressed.attack = false;
}

TEST_F(EntityTest, ZHeroContextActionPriorityAndGoldTrigger) {
    Game& g = start();
    Hero& h = heroOf(g);
    h.sprite->set_x(5.5), h.sprite->set_y(5.5);
    h.setDir(6);
    auto p = h.frontProbe();
    int gx = int(std::floor(p.px)), gy = int(std::floor(p.py));
    g.level->triggers = {gold(gx, gy, 25)};
    auto talker = rt::create<Talker>(p.px, p.py + 0.5);
    // Entities first.
    auto a = h.getAction();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text.utf8(), "talk");
    // A script-locked one gives way to the trigger.
    talker->scriptLock = true;
    auto goldAction = h.getAction();
    ASSERT_TRUE(goldAction);
    EXPECT_TRUE(goldAction->text.isNull());
    talker->remove();
    // Pressing confirm takes the gold once, and consumes the frame's attack too.
    g.state->gold = 0;
    g.state->equip = {rt::String("sword")};
    h.attackDelay = -1;
    g.keys->pressed.confirm = true;
    g.keys->pressed.attack = true;
    step(g);
    EXPECT_EQ(g.state->gold, 25);
    EXPECT_FALSE(g.keys->pressed.attack);
    EXPECT_NE(h.state.kind, HeroState::Attack);
    // Taken already: the action announces and adds nothing.
    EXPECT_TRUE(goldAction->action(nullptr, nullptr));
    EXPECT_EQ(g.state->gold, 25);
    // No action out of Stand.
    h.moveLock = false;
    h.set_state(HeroState::hurt(nullptr, nullptr));
    EXPECT_FALSE(h.getAction());
}

TEST_F(EntityTest, ZHeroHitsBlinkAndAreIgnoredWhileBlinking) {
    Game& g = start();
    Hero& h = heroOf(g);
    noCollide(true);
    auto by = rt::create<ent::Entity>(ent::EntityKind::mob(rt::String("Bat")), h.sprite->x, h.sprite->y);
    int life = h.life;
    // With collisions off the hero cannot be hit at all: the hit is refused and nothing follows.
    EXPECT_FALSE(h.checkHit(by.get(), nullptr, std::nullopt, std::nullopt));
    EXPECT_EQ(h.life, life);
    EXPECT_FALSE(h.isBlinking);
    EXPECT_NE(h.state.kind, HeroState::Hurt);
    noCollide(false);
    EXPECT_TRUE(h.checkHit(by.get(), nullptr, std::nullopt, std::nullopt));
    EXPECT_LT(h.life, life);
    EXPECT_TRUE(h.isBlinking);
    EXPECT_EQ(h.state.kind, HeroState::Hurt);
    step(g, 1, 20);  // the knock-back ends
    ASSERT_EQ(h.state.kind, HeroState::Stand);
    int after = h.life;
    EXPECT_FALSE(h.checkHit(by.get(), nullptr, std::nullopt, std::nullopt));
    EXPECT_EQ(h.life, after);
    step(g, 1, 45);
    EXPECT_FALSE(h.isBlinking);
    EXPECT_TRUE(h.sprite->get_visible());
    Game::Props->set(rt::String("godMode"), true);
    EXPECT_FALSE(h.checkHit(by.get(), nullptr, std::nullopt, std::nullopt));
    Game::Props->set(rt::String("godMode"), false);
}

TEST_F(EntityTest, ZHeroBombReleaseWithoutACellLaysNothing) {
    Game& g = start();
    Hero& h = heroOf(g);
    // A preset hold timer and no cell crossed: the release clears the timer and nothing else.
    h.initPressTime(10);
    EXPECT_TRUE(h.lastPos.empty());
    step(g);
    EXPECT_EQ(h.pressTime, 0);
    // Holding attack records the cells crossed, newest first, two at most.
    noCollide(true);
    g.keys->down.attack = true;
    h.sprite->set_x(3.5), h.sprite->set_y(3.5);
    step(g);
    h.sprite->set_x(4.5);
    step(g);
    h.sprite->set_x(5.5);
    step(g);
    ASSERT_EQ(h.lastPos.size(), 2u);
    EXPECT_EQ(h.lastPos[0].x, 5);
    EXPECT_EQ(h.lastPos[1].x, 4);
    EXPECT_EQ(h.lastPos[0].y, 3);
    EXPECT_EQ(h.pressTime, 3);
    g.keys->down.attack = false;
    noCollide(false);
}

// The death handler's continuation may come after a script has replaced the hero: it still ends the
// game, and holds the game rather than the hero it was made for.
TEST_F(EntityTest, ZHeroDeathContinuationOutlivesTheHero) {
    Game& g = start();
    rt::Callback<void()> later;
    {
        rt::Ref<Hero> h(&heroOf(g));
        h->onDieEvent = [&later](rt::Callback<void()> k) { later = std::move(k); };
        h->life = 0;
        h->die();
        ASSERT_TRUE(h->sprite->anim && h->sprite->anim->onAnimEnd);
        h->sprite->anim->onAnimEnd();
        ASSERT_TRUE(later);
        EXPECT_FALSE(g.logic->died);
        // A script's level change: the hero leaves the game and everything that followed it.
        h->remove();
        g.hero = nullptr;
        g.heroApi = nullptr;
        if (g.scroll) g.scroll->follow = nullptr;
        ent::Entity::releaseRemoved();
    }
    later();
    EXPECT_TRUE(g.logic->died);
}

}  // namespace zhero_test
