// Play-test of the final room's robots under the time stop, from the chapter "ZBoss": with the
// world slowed to half, a hurt robot's model animation keeps real time (the frames the slowed
// scene takes from it are caught up), while a robot in any other state is slowed with the world.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/z/monsters/Bot.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"
#include "play/harness.h"

namespace zbot_timestop_play_test {

using ent::z::MobState;
using ent::z::monsters::Bot;
using play::Scenario;

namespace {

// The first two robots of the room: the one made hurt, the one left calm.
rt::Ref<Bot> hurtBot, calmBot;

h3d::anim::Animation* animOfBot(Bot* b) {
    auto* s3 = b ? dynamic_cast<Sprite3d*>(b->sprite.get()) : nullptr;
    return s3 && s3->obj ? s3->obj->currentAnimation.get() : nullptr;
}

// "<animation> <frame>" of a robot, or "-".
std::string botWatch(const rt::Ref<Bot>& b) {
    auto* a = animOfBot(b.get());
    if (!a || b->isRemoved()) return "-";
    char s[96];
    std::snprintf(s, sizeof s, "%s %.6f", a->name.utf8().c_str(), a->frame);
    return s;
}

double frameOf(const std::string& w) { return std::stod(w.substr(w.find(' ') + 1)); }

// Each robot holds its place and state: the hurt one stays hurt, the calm one stands.
void holdStates() {
    if (hurtBot && !hurtBot->isRemoved()) hurtBot->state = MobState(MobState::Hurt);
    if (calmBot && !calmBot->isRemoved()) calmBot->state = MobState(MobState::Stand);
}

}  // namespace

TEST(PlayTestFinalBossRobots, AHurtRobotsAnimationKeepsRealTimeUnderTheTimeStop) {
    constexpr int FRAMES = 300, STOP = 250, END = 270;
    Scenario s;
    s.screen(320, 180).atChapter(Step::ZBoss).frames(FRAMES);
    // After the boss's rise: two sleeping robots woken, each playing a slow looping "stand".
    s.call(215, [] {
        for (auto& e : Game::inst->entities)
            if (auto* b = dynamic_cast<Bot*>(e.get()); b && !b->isRemoved()) {
                if (!hurtBot) hurtBot = rt::Ref<Bot>(b);
                else if (!calmBot) calmBot = rt::Ref<Bot>(b);
            }
        for (Bot* b : {hurtBot.get(), calmBot.get()}) {
            if (!b) continue;
            b->activate();
            Sprite::PlayOptions o;
            o.speed = 0.25;
            o.loop = true;
            b->play(rt::String("stand"), o);
        }
    });
    for (int f = 216; f < END; f++) s.call(f, holdStates);
    // The time stop at half speed, as the hero's power sets it.
    s.call(STOP, [] { Game::inst->stopTime = true, Game::inst->speed = 0.5; });
    s.call(END, [] {
        Game::inst->stopTime = false, Game::inst->speed = 1;
        hurtBot = calmBot = nullptr;
    });
    s.watch("hurt", [] { return hurtBot ? botWatch(hurtBot) : std::string("-"); });
    s.watch("calm", [] { return calmBot ? botWatch(calmBot) : std::string("-"); });
    auto r = play::play(s);
    auto& h = r.watches["hurt"];
    auto& c = r.watches["calm"];
    ASSERT_EQ(h.size(), size_t(FRAMES)) << r.text();
    ASSERT_NE(h[245], "-") << r.text();
    ASSERT_NE(c[245], "-") << r.text();
    // Frames advanced over a span, both still in the same looping animation.
    auto advance = [](const std::vector<std::string>& w, int from, int to) {
        EXPECT_EQ(w[size_t(from)].substr(0, w[size_t(from)].find(' ')), w[size_t(to)].substr(0, w[size_t(to)].find(' ')));
        return frameOf(w[size_t(to)]) - frameOf(w[size_t(from)]);
    };
    // Under the stop the calm one runs at half its pace before it, the hurt one at its full pace.
    double hBefore = advance(h, 240, 244), cBefore = advance(c, 240, 244);
    double hStop = advance(h, STOP + 1, STOP + 5), cStop = advance(c, STOP + 1, STOP + 5);
    std::printf("4 frames: hurt %.4f, calm %.4f before; hurt %.4f, calm %.4f in the stop\n", hBefore, cBefore, hStop, cStop);
    ASSERT_GT(cBefore, 0);
    ASSERT_GT(hBefore, 0);
    EXPECT_NEAR(cStop, cBefore * 0.5, 1e-3 * cBefore);
    EXPECT_NEAR(hStop, hBefore, 1e-3 * hBefore);
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace zbot_timestop_play_test
