// Play-test of the futur's creatures and pick-up effects in the real program, in the Foreland of
// chapter "Futur": the dark slime, the spinning top and Jabba's spiked ball stand beside the hero
// in their own shapes;
// a jar's shards fly apart and the effect leaves; a found thing turns in its glow; an ally's power
// lands in its circle and stars; a level gained sends its rings up the hero and its window opens
// once their animation ends. Pictures to look at (QV_PICTURES) of each.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ent/EntityKind.h"
#include "ent/Npc.h"
#include "ent/fx/BushCut.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Text.h"
#include "logic/Logic.h"
#include "play/harness.h"
#include "ui/LevelUp.h"
#include "ui/UI.h"

namespace zfutur_props_play_test {

using play::Scenario;

namespace {

rt::Ref<ent::Entity> slime, top, ball, shards, ally;

Sprite& heroSprite() { return *Game::inst->hero->sprite; }

// "<slime animation> <label or -> | <top animation> <label or ->", "-" once they are gone.
std::string creatures() {
    auto one = [](const rt::Ref<ent::Entity>& e) -> std::string {
        auto* s3 = e && !e->isRemoved() ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr;
        if (!s3) return "-";
        std::string label = s3->animText && s3->animText->parent ? s3->animText->text.utf8() : "-";
        return s3->get_currentAnim().utf8() + " " + label;
    };
    return one(slime) + " | " + one(top);
}

std::string levelUpWindow() {
    if (!Game::inst || !Game::inst->ui) return "-";
    for (auto& w : Game::inst->ui->windows)
        if (dynamic_cast<ui::LevelUp*>(w.get())) return "open";
    return "-";
}

}  // namespace

TEST(PlayTestFuturProps, CreaturesAndPickUpEffectsShowTheirOwnShapes) {
    constexpr int FRAMES = 560;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Futur).frames(FRAMES);
    // The top and the slime side by side in front of the hero, both held by the "script" so they pose.
    s.call(5, [] {
        // On the open sand in the middle of the Foreland.
        heroSprite().set_x(9);
        heroSprite().set_y(5);
    });
    s.call(10, [] {
        Sprite& h = heroSprite();
        slime = ent::z::Mob::create(rt::String("ZDarkSlime"), h.x + 2.2, h.y + 2.3, rt::Value(1.0));
        top = ent::z::Mob::create(rt::String("ZTop"), h.x + 0.8, h.y + 1.6);
        slime->scriptLock = top->scriptLock = true;
        // Jabba's spiked ball, lying beside them.
        ball = rt::create<ent::Entity>(ent::fx::modelKind("futur/monsters/SpikeBall/Model.FBX"), h.x - 0.8, h.y + 1.6);
        ball->setZ();
        // The slime looks at the camera (south), its eyes in front.
        slime->targetRotation = M_PI / 2;
        slime->set_rotation(M_PI / 2);
    });
    s.watch("creatures", creatures);
    s.screenshot(40, "slime-and-top");
    s.call(50, [] {
        slime->remove(), top->remove(), ball->remove();
        slime = top = ball = nullptr;
        Sprite& h = heroSprite();
        shards = rt::create<ent::fx::BushCut>(ent::EntityKind::of(ent::FxKind::FxPotBreak), h.x + 1.5, h.y + 0.5);
    });
    s.screenshot(58, "pot-break");
    s.watch("shards", [] { return std::string(!shards ? "-" : shards->isRemoved() ? "gone" : "here"); });
    s.call(100, [] { Game::inst->logic->getItem(rt::String("Star"), [] {}, false); });
    s.screenshot(235, "get-item");
    s.call(300, [] {
        Sprite& h = heroSprite();
        ally = rt::create<ent::Npc>(rt::String("Deza"), rt::String(), rt::String(), h.x + 2, h.y + 0.5);
        ally->scriptSpecial(rt::String("getPower"), rt::Value(), [] {});
    });
    s.screenshot(318, "get-power");
    s.call(400, [] {
        ally->remove();
        ally = nullptr;
        State& st = *Game::inst->state;
        Game::inst->logic->giveXP(rt::String("Hero"), *st.level, Game::inst->logic->getNextXPLevel(st.level->level));
    });
    s.screenshot(420, "level-up");
    s.watch("levelUp", levelUpWindow);
    s.call(FRAMES - 1, [] { slime = top = ball = shards = ally = nullptr; });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["creatures"].size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    // Both creatures stand in animations of their own models, no name written over them.
    for (int f = 20; f < 50; f++) {
        const std::string& c = r.watches["creatures"][size_t(f)];
        size_t bar = c.find(" | ");
        ASSERT_NE(bar, std::string::npos) << c;
        for (const std::string& one : {c.substr(0, bar), c.substr(bar + 3)}) {
            EXPECT_NE(one, "-") << f << ": " << c;
            EXPECT_EQ(one.substr(one.find(' ')), " -") << f << ": " << c;
        }
    }
    // The shards play their own break and leave within a second.
    EXPECT_EQ(r.watches["shards"][52], "here");
    EXPECT_EQ(r.watches["shards"][110], "gone") << r.text();
    // The level-up window waits for the rings' animation (60 frames), then opens.
    auto& lw = r.watches["levelUp"];
    EXPECT_EQ(lw[430], "-");
    EXPECT_EQ(lw[520], "open") << r.text();
    EXPECT_EQ(r.pictures.size(), 5u);
}

}  // namespace zfutur_props_play_test
