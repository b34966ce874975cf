// Play-test of the futur's creatures and pick-up effects in the real program, in the Foreland of
// chapter "Futur": the dark slime (its eyes on its front, seen at chosen pixels), the spinning top
// and Jabba's spiked ball stand beside the hero in their own shapes;
// a jar's shards fly apart and the effect leaves; a found thing turns in its glow; an ally's power
// lands in its circle and stars; a level gained sends its rings up the hero round a column of
// light that stands whole to its top, and its window opens once their animation ends; the level
// fills the frames' west and bottom edges. Pictures to look at (QV_PICTURES) of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "logic/Logic.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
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

// Where the middle of each of the slime's eyes (the front of its parts "eyeL01" and "eyeR01")
// shows, as clip coordinates "x y;" from -1 to 1, y up; "-" without the slime.
std::string slimeEyes() {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    auto* s3 = slime && !slime->isRemoved() ? dynamic_cast<Sprite3d*>(slime->sprite.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m || !s3 || !s3->obj) return "-";
    const h3d::Matrix& m = *scene->camera->m;
    std::string out;
    for (const char* name : {"eyeL01", "eyeR01"}) {
        auto part = s3->obj->getObjectByName(rt::String(name));
        if (!part) return "-";
        // The eye's front face: 0.05 to 0.23 across, 0.2 to 0.4 high, at 0.5 out of the body.
        auto p = part->localToGlobal(rt::create<h3d::Vector>(name[3] == 'L' ? 0.14 : -0.14, 0.5, 0.3));
        // The level's bend lowers the point as it lowers the model.
        if (auto* level = dynamic_cast<map::ZLevel3d*>(g->level.get()); level && level->deform) {
            const h3d::Vector& c = *scene->camera->pos;
            p->z += level->deform->bendAt((p->x - c.x) * (p->x - c.x) + (p->y - c.y) * (p->y - c.y) + (p->z - c.z) * (p->z - c.z));
        }
        double cw = p->x * m._14 + p->y * m._24 + p->z * m._34 + m._44;
        if (cw <= 0) return "-";
        char b[64];
        std::snprintf(b, sizeof b, "%.4f %.4f;", (p->x * m._11 + p->y * m._21 + p->z * m._31 + m._41) / cw,
                      (p->x * m._12 + p->y * m._22 + p->z * m._32 + m._42) / cw);
        out += b;
    }
    return out;
}

std::string levelUpWindow() {
    if (!Game::inst || !Game::inst->ui) return "-";
    for (auto& w : Game::inst->ui->windows)
        if (dynamic_cast<ui::LevelUp*>(w.get())) return "open";
    return "-";
}

// Where a world point shows in a 960 x 540 picture, "x,y;", bent down with its distance from
// the camera as the level draws it; "" without a 3D camera.
std::string onScreen(double x, double y, double z) {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m) return "";
    const h3d::Matrix& m = *scene->camera->m;
    const h3d::Vector& cp = *scene->camera->pos;
    if (auto* level = dynamic_cast<map::ZLevel3d*>(g->level.get()); level && level->deform)
        z += level->deform->bendAt((x - cp.x) * (x - cp.x) + (y - cp.y) * (y - cp.y) + (z - cp.z) * (z - cp.z));
    double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
    if (cw <= 0) return "";
    double sx = (x * m._11 + y * m._21 + z * m._31 + m._41) / cw, sy = (x * m._12 + y * m._22 + z * m._32 + m._42) / cw;
    return std::to_string(int((sx + 1) / 2 * 960)) + "," + std::to_string(int((1 - sy) / 2 * 540)) + ";";
}

// Where the level-up's column stands on screen at heights along its axis above the hero's feet,
// its heights those of `COLUMN_HEIGHTS`; "-" without a hero.
constexpr double COLUMN_HEIGHTS[] = {2.3, 2.6, 2.9, 3.7};
std::string columnOnScreen() {
    if (!Game::inst || !Game::inst->hero) return "-";
    Sprite& h = heroSprite();
    std::string out;
    for (double dz : COLUMN_HEIGHTS) out += onScreen(h.x, h.y, h.get_z() + dz);
    return out;
}

// The Foreland pond's north bank (the sunken water's side at row 7, under the meadow at height
// 0): in its lip, then just above the water.
std::string pondBankOnScreen() { return onScreen(21.5, 7.0, -0.15) + onScreen(21.5, 7.0, -0.45); }

}  // namespace

TEST(PlayTestFuturProps, CreaturesAndPickUpEffectsShowTheirOwnShapes) {
    constexpr int FRAMES = 560;
    Scenario s;
    s.halfScreen().atChapter(Step::Futur).frames(FRAMES);
    // The top and the slime side by side in front of the hero, both held by the "script" so they pose.
    s.call(5, [] {
        // On the open sand in the middle of the Foreland.
        heroSprite().set_x(21);
        heroSprite().set_y(5);
    });
    s.call(10, [] {
        Sprite& h = heroSprite();
        slime = ent::z::Mob::create(rt::String("ZDarkSlime"), h.x + 1.8, h.y + 0.4, rt::Value(1.0));
        top = ent::z::Mob::create(rt::String("ZTop"), h.x + 0.8, h.y + 1.6);
        slime->scriptLock = top->scriptLock = true;
        // Jabba's spiked ball, lying beside them.
        ball = rt::create<ent::Entity>(ent::fx::modelKind("futur/monsters/SpikeBall/Model.FBX"), h.x - 0.8, h.y + 1.6);
        ball->setZ();
    });
    s.watch("creatures", creatures);
    s.watch("slimeEyes", slimeEyes);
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
    // The hero before the level-up and in its column once the camera is back where it was then.
    s.screenshot(98, "before-level-up");
    s.screenshot(420, "level-up");
    s.screenshot(490, "level-up-column");
    s.watch("levelUp", levelUpWindow);
    s.watch("column", columnOnScreen);
    s.watch("pondBank", pondBankOnScreen);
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
    // The slime's eyes show on its front, to the camera: round each eye's middle the picture holds
    // the white of the eye and its dark pupil.
    const play::Report::Picture* shot = nullptr;
    for (auto& p : r.pictures)
        if (p.label == "slime-and-top") shot = &p;
    ASSERT_NE(shot, nullptr);
    const std::string& eyes = r.watches["slimeEyes"][40];
    double e[4] = {};
    ASSERT_EQ(std::sscanf(eyes.c_str(), "%lf %lf;%lf %lf;", &e[0], &e[1], &e[2], &e[3]), 4) << eyes;
    for (int i = 0; i < 2; i++) {
        int cx = int((e[2 * i] + 1) / 2 * shot->width), cy = int((1 - e[2 * i + 1]) / 2 * shot->height);
        int white = 0, pupil = 0;
        for (int dy = -4; dy <= 4; dy++)
            for (int dx = -4; dx <= 4; dx++) {
                uint32_t c = shot->at(cx + dx, cy + dy);
                int r8 = int(c >> 24), g8 = int(c >> 16 & 0xFF), b8 = int(c >> 8 & 0xFF);
                int lo = std::min({r8, g8, b8}), hi = std::max({r8, g8, b8});
                if (lo > 170) white++;
                if (hi < 60 && hi - lo < 16) pupil++;
            }
        EXPECT_GT(white, 2) << "eye " << i << " at " << cx << "," << cy;
        EXPECT_GT(pupil, 2) << "eye " << i << " at " << cx << "," << cy;
    }
    // The shards play their own break and leave within a second.
    EXPECT_EQ(r.watches["shards"][52], "here");
    EXPECT_EQ(r.watches["shards"][110], "gone") << r.text();
    // The level-up window waits for the rings' animation (60 frames), then opens.
    auto& lw = r.watches["levelUp"];
    EXPECT_EQ(lw[430], "-");
    EXPECT_EQ(lw[520], "open") << r.text();
    ASSERT_EQ(r.pictures.size(), 7u);
    // The level-up's column of light stands whole: over the hero's head, up to near its top
    // (3.2 above his feet), it adds as much green as it does lower down (a faded one added a
    // fifth of it there); above its top ring nothing is added.
    const auto& before = r.pictures[2];
    const auto& during = r.pictures[6];
    ASSERT_EQ(before.label, "before-level-up");
    ASSERT_EQ(during.label, "level-up-column");
    std::string at = r.watches["column"][490];
    ASSERT_EQ(r.watches["column"][98], at) << "the camera moved";
    int px[4], py[4];
    ASSERT_EQ(std::sscanf(at.c_str(), "%d,%d;%d,%d;%d,%d;%d,%d;", &px[0], &py[0], &px[1], &py[1], &px[2], &py[2], &px[3], &py[3]), 8) << at;
    for (int k = 0; k < 4; k++) {
        // The most green the column adds over a few pixels across its axis (its streaks).
        int added = -255;
        for (int dx = -6; dx <= 6; dx++) {
            int g0 = int((before.at(px[k] + dx, py[k]) >> 16) & 255), g1 = int((during.at(px[k] + dx, py[k]) >> 16) & 255);
            added = std::max(added, g1 - g0);
        }
        if (COLUMN_HEIGHTS[k] < 3.2)
            EXPECT_GT(added, 100) << "at " << COLUMN_HEIGHTS[k] << " above the feet, " << px[k] << "," << py[k];
        else
            EXPECT_LT(added, 12) << "above the column, " << px[k] << "," << py[k];
    }
    // The Foreland's pond: its bank is earth under a lip of the meadow's grass, not planks.
    int bx[2], by[2];
    std::string bank = r.watches["pondBank"][98];
    ASSERT_EQ(std::sscanf(bank.c_str(), "%d,%d;%d,%d;", &bx[0], &by[0], &bx[1], &by[1]), 4) << bank;
    auto along = [&](int k, auto test) {
        int n = 0;
        for (int dx = -8; dx <= 8; dx += 4) {
            uint32_t c = before.at(bx[k] + dx, by[k]);
            n += test(int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255)) ? 1 : 0;
        }
        return n;
    };
    EXPECT_GE(along(0, [](int red, int green, int blue) { return green > red + 30 && green > blue + 30; }), 4)
        << "the grass lip at " << bank;
    EXPECT_GE(along(1, [](int red, int green, int blue) { return red > blue + 20 && green < red + 25; }), 3)
        << "the earth at " << bank;
    // The level fills each frame's west edge below the far horizon and its bottom edge: the woods
    // and the hedge round the meadow, never the pale sky (or white) past the map's edges.
    for (auto& p : r.pictures) {
        for (int y = p.height / 4; y < p.height; y += 8) EXPECT_FALSE(p.paleSky(1, y)) << p.label << " at the west edge, " << y;
        for (int x = 0; x < p.width; x += 8) EXPECT_FALSE(p.paleSky(x, p.height - 2)) << p.label << " at the bottom, " << x;
    }
}

}  // namespace zfutur_props_play_test
