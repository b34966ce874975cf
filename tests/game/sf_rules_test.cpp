// The versus match's rule cores without entities: the input buffer and motions, the body-box hit
// test, the stop at the other's body, the power share, both block rules and the opponent's
// reactions, throws, the opponent's policy from a snapshot and a seeded source, the round's
// outcome, the bar layout, the colour ramp, the timer text and the camera offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ent/sf/Rules.h"

namespace sf_rules_test {

using ent::sf::State;
using namespace ent::sf::rules;

namespace {

// A buffer fed one code per frame (-1 for nothing held).
std::vector<int32_t> feedAll(const std::vector<int32_t>& frames) {
    InputBuffer b;
    for (int32_t c : frames) {
        b.tick(1);
        b.feed(c);
    }
    return b.keys;
}

// A source that answers the listed numbers in turn, then 0.99.
Random seq(std::vector<double> v) {
    auto at = std::make_shared<size_t>(0);
    return [v, at] { return *at < v.size() ? v[(*at)++] : 0.99; };
}

}  // namespace

TEST(SfInput, CodesOfStickAndButtons) {
    struct Case {
        double x, y, s;
        bool attack, confirm;
        int32_t code;
    } cases[] = {
        {1, 0, 1, false, false, 0},   {-1, 0, 1, false, false, 4},  {-1, 0, -1, false, false, 0},
        {1, 1, 1, false, false, 1},   {0, 1, 1, false, false, 2},   {-1, 1, 1, false, false, 3},
        {-1, -1, 1, false, false, 5}, {0, -1, 1, false, false, 6},  {1, -1, 1, false, false, 7},
        {0.4, 1, 1, false, false, 0},  // not beyond 0.5 on both axes: a pure forward
        {0, 0, 1, false, false, -1},  {1, 1, 1, true, false, 12},   {1, 1, 1, true, true, 11},
    };
    for (auto& c : cases)
        EXPECT_EQ(inputCode(c.x, c.y, c.s, c.attack, c.confirm), c.code) << c.x << "," << c.y << " s" << c.s;
}

TEST(SfInput, BufferHoldDoubleTapExpiryAndLength) {
    struct Case {
        const char* name;
        std::vector<int32_t> frames;
        std::vector<int32_t> keys;
    } cases[] = {
        {"hold forward", {0, 0, 0, 0, 0, 0}, {0}},
        {"double tap", {0, 0, -1, 0}, {0, 0}},
        {"20 frames keep", std::vector<int32_t>{2}, {2}},
        {"buttons", {12, 11, 12}, {12, 11, 12}},
        {"11th code drops the oldest", {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 0}, {1, 2, 3, 4, 5, 6, 7, 11, 12, 0}},
    };
    for (auto& c : cases) EXPECT_EQ(feedAll(c.frames), c.keys) << c.name;
    // A pause of more than 20 frames without a new code empties the buffer.
    std::vector<int32_t> pause{2, 1};
    pause.insert(pause.end(), 20, -1);
    EXPECT_EQ(feedAll(pause), (std::vector<int32_t>{2, 1}));
    pause.push_back(-1);
    EXPECT_TRUE(feedAll(pause).empty());
}

TEST(SfInput, MotionsAndTheirPrecedence) {
    struct Case {
        std::vector<int32_t> keys;
        double power;
        std::optional<State> state;
    } cases[] = {
        {{2, 1, 0, 12}, 0, State::Hadoken},
        {{0, 2, 1, 12}, 0, State::Shoryuken},
        {{0, 2, 1, 0, 12}, 0, State::Shoryuken},  // a walking forward code before the quarter motion
        {{2, 3, 4, 11}, 0, State::HeliKick},
        {{2, 1, 0, 2, 1, 0, 12}, 0.99, State::Shoryuken},
        {{2, 1, 0, 2, 1, 0, 12}, 1.0, State::Special},
        {{12, 11, 12, 11, 12, 11}, 1.0, State::Special},
        {{12, 11, 12, 11, 12, 11}, 0.5, std::nullopt},
        {{2, 6, 1, 7, 0, 12}, 0, State::Hadoken},  // other codes in between
        {{1, 0, 12}, 0, std::nullopt},             // fewer than four codes
        {{2, 0, 1, 12}, 0, std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(chooseSpecial(c.keys, c.power), c.state) << testing::PrintToString(c.keys);
    EXPECT_FALSE(specialAttack({2, 1, 0, 12}, 4));
}

TEST(SfHits, BoxEdgesAndHalfCircle) {
    Box b{10, 11, 1, 2.8};
    struct Case {
        std::optional<double> r;
        double x, z;
        bool hit;
    } cases[] = {
        {std::nullopt, 10, 1, true},  {std::nullopt, 11, 2.8, true}, {std::nullopt, 9.999, 2, false},
        {std::nullopt, 10.5, 2.81, false},
        {0.3, 10.5, 2, true},
        {0.25, 9.75, 2, true},   // i = 0 reaches x 10 exactly
        {0.3, 11.31, 2, false},  // every point beyond the right edge
        {0.25, 10.5, 0.74, false},  // the centre below the box: the upper half reaches 0.99
        {0.25, 10.5, 0.75, true},   // i = 8 touches z 1 exactly
        {0.3, 10.5, 3.0, false},   // centre above: the upper half circle never goes down
    };
    for (auto& c : cases)
        EXPECT_EQ(hitPoint(b, c.r, c.x, c.z), c.hit) << (c.r ? *c.r : -1) << " " << c.x << "," << c.z;
    // The centre itself is never tested: a small box around it, the half circle outside, misses.
    Box small{10, 10.1, 2, 2.1};
    EXPECT_TRUE(hitPoint(small, std::nullopt, 10.05, 2.05));
    EXPECT_FALSE(hitPoint(small, 0.3, 10.05, 2.05));
}

TEST(SfHits, PowerShareFigures) {
    struct Case {
        int32_t d, maxLife;
        bool takerProphet, dealerProphet;
        int32_t phase;
        State dealer;
        double taker, dealerGain;
    } cases[] = {
        {15, 150, true, false, 0, State::Punch, 0.032, 0.16},
        {18, 180, false, true, 0, State::Punch, 0.08, 0.064},
        {12, 120, true, false, 1, State::Punch, 0.08, 0.16},
        {12, 120, false, true, 1, State::Punch, 0.08, 0.16},
        {12, 150, false, false, 0, State::Hadoken, 0.064, 0.128},
        {60, 150, true, false, 0, State::Special, 0, 0},
    };
    for (auto& c : cases) {
        auto g = powerShare(c.d, c.maxLife, c.takerProphet, c.dealerProphet, c.phase, c.dealer);
        EXPECT_NEAR(g.taker, c.taker, 1e-12) << c.d << "/" << c.maxLife;
        EXPECT_NEAR(g.dealer, c.dealerGain, 1e-12) << c.d << "/" << c.maxLife;
    }
}

// A move toward the other fighter stops a body's width from him on the side it comes from, never
// through him; once closer it comes no nearer; away it goes as far as it goes.
TEST(SfHits, MovesStopAtTheOtherBody) {
    struct Case {
        double from, to, other, reached;
    } cases[] = {
        {39, 39.5, 41, 39.5},   // short of him
        {39.8, 40.3, 41, 40},   // at his body
        {39, 42.5, 41, 40},     // a sweep that would pass through him
        {42.5, 39, 41, 42},     // from his other side
        {40, 39.5, 41, 39.5},   // away
        {40.5, 40.8, 41, 40.5}, // already closer: no nearer
        {40.5, 40.2, 41, 40.2}, // already closer: away
        {41, 41.3, 41, 41.3},   // right on him: out either way
    };
    for (auto& c : cases) EXPECT_DOUBLE_EQ(bodyStop(c.from, c.to, c.other), c.reached) << c.from << " to " << c.to;
}

TEST(SfBlocks, HeroHoldsBackInGuardingAnimations) {
    struct Case {
        double stick, scale;
        State dealer;
        const char* anim;
        bool blocks;
    } cases[] = {
        {-1, 1, State::Punch, "stand", true},       {1, -1, State::Punch, "run_back", true},
        {-1, 1, State::KickDown, "kneel_loop", true}, {-1, 1, State::Hadoken, "guard02", true},
        {-1, 1, State::Punch, "stand_to_kneel", true}, {-1, 1, State::Punch, "punch01", false},
        {1, 1, State::Punch, "stand", false},       {0, 1, State::Punch, "stand", false},
        {-1, 1, State::Special, "stand", false},
    };
    for (auto& c : cases) EXPECT_EQ(heroBlocks(c.stick, c.scale, c.dealer, c.anim), c.blocks) << c.anim;
    EXPECT_TRUE(heroIgnores(false, State::HeliKick));
    EXPECT_TRUE(heroIgnores(false, State::Hurt));
    EXPECT_FALSE(heroIgnores(true, State::Shoryuken));  // fireballs hurt during the specials
    EXPECT_EQ(heroReaction(false, true, 10, State::KickDown), State::Fall);
    EXPECT_EQ(heroReaction(false, false, 10, State::Crusher), State::AirFall);
    EXPECT_EQ(heroReaction(false, true, 10, State::Special), std::nullopt);
    EXPECT_EQ(heroReaction(true, true, 0, State::Hadoken), std::nullopt);
    EXPECT_EQ(heroReaction(true, false, 0, State::Hadoken), State::AirFall);
}

TEST(SfBlocks, ProphetRollFacingAndAnimation) {
    struct Case {
        double roll, bonus;
        int32_t phase;
        double own, target;
        State dealer;
        const char* anim;
        bool heli, blocks;
    } cases[] = {
        {0.34, 0, 0, -1, 1, State::Punch, "stand", false, true},
        {0.35, 0, 0, -1, 1, State::Punch, "stand", false, false},
        {0.49, 0, 1, -1, 1, State::Punch, "run", false, true},
        {0.44, 0.1, 0, -1, 1, State::Punch, "kneel", false, true},
        {0.0, 0, 0, 1, 1, State::Punch, "stand", false, false},   // from behind
        {0.0, 0, 0, -1, 1, State::Special, "stand", false, false},
        {0.0, 0, 0, -1, 1, State::Punch, "run_back", false, false},
        {0.0, 0, 0, -1, 1, State::Punch, "kneel_loop", false, false},
        {0.99, 0, 0, 1, 1, State::HeliKick, "hurt01", true, true},  // heliBlock blocks whatever
    };
    for (auto& c : cases)
        EXPECT_EQ(prophetBlocks(c.roll, c.bonus, c.phase, c.own, c.target, c.dealer, c.anim, c.heli), c.blocks)
            << c.roll << " " << c.anim;
}

TEST(SfBlocks, ProphetReactionTable) {
    struct Case {
        bool fireball, ground;
        State dealer, state;
        bool standFirst, shoryuken;
    } cases[] = {
        {true, true, State::Hadoken, State::Hurt, false, false},
        {true, false, State::Hadoken, State::AirFall, false, false},
        {false, true, State::Shoryuken, State::AirFall, false, true},
        {false, true, State::Special, State::AirFall, false, false},
        {false, true, State::JumpKick, State::AirFall, false, false},
        {false, true, State::JumpPunch, State::AirFall, false, false},
        {false, true, State::HeliKick, State::Hurt, true, false},
        {false, true, State::KickDown, State::Fall, false, false},
        {false, true, State::Punch, State::Hurt, false, false},
    };
    for (auto& c : cases) {
        auto r = prophetReaction(c.fireball, c.ground, c.dealer);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.standFirst, c.standFirst);
        EXPECT_EQ(r.shoryuken, c.shoryuken);
    }
    EXPECT_EQ(prophetBlockedReaction(true, State::Punch, 0.0), State::Parry);
    EXPECT_EQ(prophetBlockedReaction(false, State::KickDown, 0.14), State::DashBack);
    EXPECT_EQ(prophetBlockedReaction(false, State::KickDown, 0.29), State::JumpBack);
    EXPECT_EQ(prophetBlockedReaction(false, State::KickDown, 0.3), State::Jump);
    EXPECT_EQ(prophetBlockedReaction(false, State::Punch, 0.3), State::Parry);
}

TEST(SfThrows, EscapesAndConditions) {
    EXPECT_EQ(escapeChance(0), 0.7);
    EXPECT_EQ(escapeChance(1), 0.9);
    CatchView ok{40, 41, 1, -1, 0.6, true, true, State::Stand};
    EXPECT_TRUE(canThrow(ok));
    auto with = [&](auto f) {
        CatchView v = ok;
        f(v);
        return canThrow(v);
    };
    EXPECT_FALSE(with([](CatchView& v) { v.targetX = 41.6; }));
    EXPECT_FALSE(with([](CatchView& v) { v.targetGround = false; }));
    EXPECT_FALSE(with([](CatchView& v) { v.target = State::Punch; }));
    EXPECT_FALSE(with([](CatchView& v) { v.targetScale = 1; }));
    EXPECT_FALSE(with([](CatchView& v) { v.heroScale = -1, v.targetScale = 1; }));
    EXPECT_FALSE(with([](CatchView& v) { v.stickX = 0.49; }));
    EXPECT_TRUE(with([](CatchView& v) { v.targetX = 39, v.heroScale = -1, v.targetScale = 1, v.stickX = -0.5; }));
}

TEST(SfPolicy, OrderedStepsFromSnapshots) {
    Snapshot base;
    base.x = 45, base.heroX = 43, base.scale = -1, base.targetScale = 1, base.delay = -1, base.distToTarget = 2;
    struct Case {
        const char* name;
        std::function<void(Snapshot&)> set;
        std::vector<double> draws;
        Decision::Kind kind;
        State state;
    } cases[] = {
        {"dead", [](Snapshot& s) { s.life = 0; }, {}, Decision::Enter, State::Dead},
        {"locked plays stand", [](Snapshot& s) { s.moveLock = true; }, {}, Decision::PlayStand, State::Stand},
        {"cornered throws", [](Snapshot& s) { s.x = 34.5, s.scale = 1, s.heroX = 35.5; }, {0.2}, Decision::Enter,
         State::Catch},
        {"cornered waits", [](Snapshot& s) { s.x = 34.5, s.scale = 1, s.heroX = 35.5; }, {0.3, 0.2}, Decision::Nothing,
         State::Stand},
        {"cornered jumps over", [](Snapshot& s) { s.x = 34.5, s.scale = 1, s.heroX = 35.5; }, {0.3, 0.3},
         Decision::Enter, State::JumpFront},
        {"fireball coming", [](Snapshot& s) { s.fireballDist = 1.5, s.fireballComing = true; }, {0.05, 0.6},
         Decision::Enter, State::Jump},
        {"fireball going away", [](Snapshot& s) { s.fireballDist = 1.5; }, {0.05, 0.99}, Decision::Idle, State::Stand},
        {"super of the hero", [](Snapshot& s) { s.target = State::Special; }, {}, Decision::Nothing, State::Stand},
        {"super", [](Snapshot& s) { s.power = 1; }, {0.99, 0.99, 0.04}, Decision::Enter, State::Special},
        {"crusher", [](Snapshot& s) { s.heroX = 40; }, {0.99, 0.99, 0.005}, Decision::Enter, State::Crusher},
        {"fireball", [](Snapshot& s) { s.heroX = 40; }, {0.99, 0.99, 0.5, 0.01}, Decision::Enter, State::Hadoken},
        {"approach", [](Snapshot& s) { s.heroX = 40; }, {0.99, 0.99, 0.5, 0.5, 0.01, 0.7}, Decision::Enter,
         State::DashFront},
        {"walk", [](Snapshot& s) { s.heroX = 42; }, {0.99, 0.99, 0.99, 0.01}, Decision::Walk, State::Stand},
        {"punch", [](Snapshot& s) { s.heroX = 44; }, {0.99, 0.99, 0.99, 0.99, 0.99, 0.02, 0.5}, Decision::Enter,
         State::Punch},
        {"kick down", [](Snapshot& s) { s.heroX = 44; }, {0.99, 0.99, 0.99, 0.99, 0.99, 0.03, 0.04, 0.2}, Decision::Enter,
         State::KickDown},
        {"delay holds the initiative", [](Snapshot& s) { s.heroX = 44, s.delay = 5; }, {0.99, 0.99, 0.0},
         Decision::Idle, State::Stand},
    };
    for (auto& c : cases) {
        Snapshot s = base;
        c.set(s);
        auto d = decide(s, seq(c.draws));
        EXPECT_EQ(d.kind, c.kind) << c.name;
        if (d.kind == Decision::Enter) { EXPECT_EQ(d.state, c.state) << c.name; }
    }
    Snapshot s = base;
    s.heroX = 40;
    auto d = decide(s, seq({0.99, 0.99, 0.5, 0.5, 0.01, 0.7}));
    EXPECT_EQ(d.delay, 30);  // the approach sets the delay
    s.heroX = 42;
    d = decide(s, seq({0.99, 0.99, 0.99, 0.01}));
    EXPECT_TRUE(d.follow);
    EXPECT_DOUBLE_EQ(d.dx, -0.04);
}

TEST(SfPolicy, ChancesPerSixtiethAtAnyRate) {
    // A seeded source: the share of frames a chance passes is twice as high at dt 2, so per
    // second it is the same; the second phase doubles rand() but not frame chances.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, 1);
    auto share = [&](double dt, int32_t phase, double p) {
        int n = 0;
        for (int i = 0; i < 200000; i++) n += randChance(u(gen), dt, phase, p);
        return n / 200000.0;
    };
    EXPECT_NEAR(share(1, 0, 0.05), 0.05, 0.003);
    EXPECT_NEAR(share(2, 0, 0.05), 0.10, 0.003);
    EXPECT_NEAR(share(1, 1, 0.05), 0.10, 0.003);
    // Over one second: 60 frames at dt 1 and 30 at dt 2 pass about equally often.
    EXPECT_NEAR(share(1, 0, 0.02) * 60, share(2, 0, 0.02) * 30, 0.1);
}

TEST(SfRound, OutcomeTimerAndPerfect) {
    EXPECT_FALSE(heroWinsTimeOver(50, 50));  // a tie goes to the opponent
    EXPECT_TRUE(heroWinsTimeOver(51, 50));
    EXPECT_EQ(counterText(99.9), "99");
    EXPECT_EQ(counterText(9.99), "09");
    EXPECT_EQ(counterText(0), "00");
    EXPECT_EQ(counterText(-0.5), "00");
    EXPECT_EQ(counterText(10), "10");
    EXPECT_EQ(outcome(true, 1, 0), Outcome::NextRound);
    EXPECT_EQ(outcome(true, 2, 0), Outcome::NextPhase);
    EXPECT_EQ(outcome(true, 2, 1), Outcome::Win);
    EXPECT_EQ(outcome(false, 2, 0), Outcome::Lose);
    EXPECT_EQ(outcome(false, 2, 1), Outcome::Lose);
    EXPECT_TRUE(perfect(180, 180, 0));
    EXPECT_FALSE(perfect(179, 180, 0));
    EXPECT_FALSE(perfect(180, 180, 1));  // time over: the loser keeps life
    EXPECT_EQ(roundIndex(1, 1), 2);
}

TEST(SfDisplay, BarsColoursTrailAndCamera) {
    EXPECT_EQ(extraWidth(1040), 0);
    EXPECT_EQ(extraWidth(800), 0);
    EXPECT_EQ(extraWidth(1920), 550);
    EXPECT_EQ(extraWidth(1920) + 310, 860);
    EXPECT_EQ(extraWidth(1042), 2);  // ceil of 1.25
    struct Case {
        double r;
        std::array<double, 3> rgb;
    } cases[] = {
        {1.0, {130 * 1.3, 201 * 1.3, 39 * 1.3}},
        {0.5, {255 * 1.3, 152 * 1.3, 32 * 1.3}},
        {0.0, {191 * 1.3, 31 * 1.3, 19 * 1.3}},
        {179.0 / 180, {255 * 1.3, 198 * 1.3, 64 * 1.3}},  // one point below full: nearly light orange
        {0.25, {223 * 1.3, 91 * 1.3, 25 * 1.3}},
    };
    for (auto& c : cases) {
        auto got = lifeColour(c.r);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], c.rgb[i], 1e-9) << c.r << " channel " << i;
    }
    EXPECT_EQ(trail(200, 310), 299);
    EXPECT_EQ(trail(300, 305), 304);
    EXPECT_EQ(trail(300, 301), 300);
    EXPECT_EQ(trail(0.5 * 700, 0), 35);
    auto near = camOffsets(40, 44, 1920);
    EXPECT_EQ(near.y, 0);
    EXPECT_EQ(near.z, 0);
    auto far = camOffsets(36, 48, 1920);
    EXPECT_DOUBLE_EQ(far.y, 4);
    EXPECT_DOUBLE_EQ(far.z, 4.5);
    auto narrow = camOffsets(36, 48, 960);
    EXPECT_DOUBLE_EQ(narrow.y, 8);
    EXPECT_EQ(camX(34.5, 34.5), 34.5);
    EXPECT_EQ(camX(51.5, 52), 51.5);
    EXPECT_EQ(camX(40, 44), 42);
}

}  // namespace sf_rules_test
