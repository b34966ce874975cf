// Play-tests of how the interface reads in a still picture: the speech box holds its typed text
// (no glyph outside the box, the box behind the text) at the screen sizes of the zoom table, with
// and without a portrait; the HUD's numbers stay inside their panels; the futur's figures hold
// their heads up and show their faces; the 3D climb opens on a platform; the shoot-em-up's
// flying machine and monsters are big enough to read; the past's hero and his companions are drawn
// in whole pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/Npc.h"
#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "ent/z/Fighter.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/scene/Scene.h"
#include "h3d/scene/Skin.h"
#include "map/Level.h"
#include "map/ShootLevel3d.h"
#include "map/ZLevel3d.h"
#include "map/fx/Scene.h"
#include "map/fx/DeformShader.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "play/screen_box.h"
#include "play/shooter_pilot.h"
#include "rt/Error.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace looks_play_test {

using play::hudPixel;
using play::SamplePng;
using play::Scenario;

namespace {

constexpr uint32_t TEXT = 0x4B3129FF, SHADOW = 0xD4B898FF;  // the HUD text and its drop shadow

ui::Dialog* openBox() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (auto& w : g->ui->windows)
        if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d;
    return nullptr;
}

// A frame pixel's HUD position: the pixels of the picture that fall in a HUD pixel.
struct Hud {
    const play::Report::Picture& p;
    int hw;
    double s() const { return double(p.width) / hw; }
    // Counts the frame pixels of colour c inside the HUD rectangle [x0, x1) x [y0, y1).
    int count(double x0, double y0, double x1, double y1, uint32_t c) const {
        int n = 0;
        double k = s();
        for (int y = std::max(0, int(y0 * k)); y < std::min(p.height, int(y1 * k)); y++)
            for (int x = std::max(0, int(x0 * k)); x < std::min(p.width, int(x1 * k)); x++) n += p.at(x, y) == c;
        return n;
    }
};

// The world pose of the joint "Top" of an entity's 3D figure (neck and head), or null. The joint
// object the name look-up makes is held while it is read; the pose belongs to the figure's skin.
const h3d::Matrix* headPose(const rt::Ref<ent::Entity>& e) {
    auto* s3 = e && !e->isRemoved() ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr;
    if (!s3 || !s3->obj) return nullptr;
    rt::Ref<h3d::scene::Object> top = s3->obj->getObjectByName(rt::String("Top"));
    auto* j = dynamic_cast<h3d::scene::Joint*>(top.get());
    if (!j || !j->skin || j->index < 0 || size_t(j->index) >= j->skin->currentAbsPose.size() ||
        !j->skin->currentAbsPose[size_t(j->index)])
        return nullptr;
    return &*j->skin->currentAbsPose[size_t(j->index)];
}

// How far the figure's head leans from upright, in degrees, and its animation: "<degrees> <anim>";
// "-" without a figure. The joints' poses are the world's (the skin's own place under them).
std::string headTilt(const rt::Ref<ent::Entity>& e) {
    const h3d::Matrix* pose = headPose(e);
    if (!pose) return "-";
    const h3d::Matrix& m = *pose;
    double up = std::sqrt(m._31 * m._31 + m._32 * m._32 + m._33 * m._33);
    double deg = std::acos(std::clamp(m._33 / up, -1.0, 1.0)) * 180 / std::numbers::pi;
    char b[64];
    std::snprintf(b, sizeof b, "%.2f ", deg);
    return b + e->sprite->get_currentAnim().utf8();
}

// Where the middle of the figure's eyes shows, "x y" in pixels of a 960 x 540 picture: the front
// of its head at eye height, carried into the world by the head's joint (bound 2 above the feet),
// bent down with its distance from the camera as the level draws it; "-" without one.
std::string eyesOnScreen(const rt::Ref<ent::Entity>& e) {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    const h3d::Matrix* pose = headPose(e);
    if (!scene || !scene->camera || !scene->camera->m || !pose) return "-";
    double x = 0.44, y = 0, z = 2.67 - 2;  // before the face (the figure faces +x)
    pose->transformPoint(x, y, z);
    auto p = rt::create<h3d::Vector>(x, y, z);
    const h3d::Vector& c = *scene->camera->pos;
    if (auto* level = dynamic_cast<map::ZLevel3d*>(g->level.get()); level && level->deform)
        p->z += level->deform->bendAt((p->x - c.x) * (p->x - c.x) + (p->y - c.y) * (p->y - c.y) + (p->z - c.z) * (p->z - c.z));
    const h3d::Matrix& m = *scene->camera->m;
    double cw = p->x * m._14 + p->y * m._24 + p->z * m._34 + m._44;
    if (cw <= 0) return "-";
    double sx = (p->x * m._11 + p->y * m._21 + p->z * m._31 + m._41) / cw;
    double sy = (p->x * m._12 + p->y * m._22 + p->z * m._32 + m._42) / cw;
    return std::to_string(int(std::clamp((sx + 1) / 2 * 960, -1e6, 1e6))) + " " +
           std::to_string(int(std::clamp((1 - sy) / 2 * 540, -1e6, 1e6)));
}

// A villager of the futur in green beside the hero (the Foreland's prophet).
rt::Ref<ent::Entity> villager;

// The shoot-em-up's monsters lined up for the picture.
std::vector<rt::Ref<ent::Entity>> flock;

// The boxes the 3D models of the shoot-em-up's hero and of `flock` cover on a screen of w x h,
// "<kind> x0 y0 x1 y1;" each; "-" without a 3D camera.
std::string flyerBoxes(int w, int h) {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m) return "-";
    std::string out = shooter_pilot::screenBox(g->hero, "hero", w, h);
    for (auto& e : flock)
        if (e) out += shooter_pilot::screenBox(e, e->kind.name.utf8(), w, h);
    return out;
}

const char* const LONG_TEXT =
    "The machines of the old workshop hummed all night long, and nobody in the village knows why they woke up.";

// The solid colours of a sample sheet: its pixels wholly opaque.
std::set<uint32_t> solidColours(const std::string& path) {
    SamplePng sheet(path);
    std::set<uint32_t> solid;
    for (int y = 0; y < sheet.h; y++)
        for (int x = 0; x < sheet.w; x++)
            if ((sheet.at(x, y) & 0xFF) == 0xFF) solid.insert(sheet.at(x, y));
    return solid;
}

// The pixels a figure covers in a picture, against the same frame without it, within a region of
// the picture: their box, how many cover each row, and how many are no solid colour of its sheet
// (a blend of its edge with what lies behind).
struct Covered {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0, blended = 0;
    std::vector<int> rowWidth;
};

Covered covered(const play::Report::Picture& with, const play::Report::Picture& bare, const std::set<uint32_t>& solid, int rx0,
                int ry0, int rx1, int ry1) {
    Covered c;
    c.rowWidth.assign(size_t(with.height), 0);
    for (int y = std::max(0, ry0); y < std::min(with.height, ry1); y++)
        for (int x = std::max(0, rx0); x < std::min(with.width, rx1); x++) {
            if (with.at(x, y) == bare.at(x, y)) continue;
            c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x), c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
            c.rowWidth[size_t(y)]++;
            c.count++;
            c.blended += !solid.count(with.at(x, y));
        }
    return c;
}

// The first character of the kind shown, or null.
ent::Npc* npcOfKind(const char* kind) {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && !n->isRemoved() && n->npcKind == rt::String(kind)) return n;
    return nullptr;
}

}  // namespace

// At each screen size, a speech box with a wrapped page shown whole: every pixel of the text's
// colour or of its shadow lies inside the box's text column (never out of the box, never on the
// portrait), plenty of them show (the box is behind the text), and the box's parchment shows
// around the text. The speaker alternates between one with a portrait (standing on the hero's
// left, so the box is mirrored) and none.
TEST(PlayTestLooks, SpeechBoxHoldsItsTextAtEveryScreenSize) {
    SamplePng speak("ui/speak.png");
    ASSERT_TRUE(speak.px) << "run from the build folder after the content generator";
    const int sizes[][2] = {{1920, 1080}, {1280, 720}, {1024, 768}, {854, 480}};
    for (int i = 0; i < int(std::size(sizes)); i++) {
        bool portrait = i % 2 == 0;
        SCOPED_TRACE(std::to_string(sizes[i][0]) + "x" + std::to_string(sizes[i][1]) + (portrait ? " portrait" : " plain"));
        auto r = play::play(Scenario()
                                .screen(sizes[i][0], sizes[i][1])
                                .frames(16)
                                .call(5,
                                      [portrait] {
                                          rt::Ref<ent::Entity> who;
                                          if (portrait) {
                                              who = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Deza")), 1.0, 1.0);
                                              who->remove();
                                          }
                                          rt::create<ui::Dialog>(rt::String(LONG_TEXT), nullptr, who);
                                      })
                                .keyDown(9, SDLK_RETURN)  // the page whole at once
                                .keyUp(10, SDLK_RETURN)
                                .watch("box",
                                       [] {
                                           ui::Dialog* d = openBox();
                                           auto& hud = *Game::inst->ui;
                                           if (!d) return std::string("-");
                                           char b[160];
                                           std::snprintf(b, sizeof b, "%d %d %d %d %d %d %d %d", hud.width, hud.height,
                                                         int(d->cont->x), int(d->cont->y), d->left ? 1 : 0, int(d->tf->x),
                                                         int(d->lineWidth), d->tf->text.length());
                                           return std::string(b);
                                       })
                                .screenshot(15));
        ASSERT_TRUE(r.errors.empty()) << r.text();
        ASSERT_EQ(r.pictures.size(), 1u) << r.text();
        int hw = 0, hh = 0, bx = 0, by = 0, left = 0, tx = 0, lw = 0, shown = 0;
        ASSERT_EQ(std::sscanf(r.watches["box"][15].c_str(), "%d %d %d %d %d %d %d %d", &hw, &hh, &bx, &by, &left, &tx, &lw, &shown), 8)
            << r.watches["box"][15];
        EXPECT_GE(hw, ui::Dialog::WIDTH);  // the box fits the HUD
        EXPECT_GT(shown, 60);              // a wrapped page, shown whole
        Hud h{r.pictures[0], hw};
        const double W = ui::Dialog::WIDTH, H = ui::Dialog::HEIGHT;
        // The text column inside the box: from the text's x to its line width (the last glyph's
        // shadow may take a pixel more), between the box's rims.
        // The name tag, with the speaker's name in the HUD text, hangs from y 46 over the box's
        // bottom rim: the rows above it are the text's.
        double c0 = bx + tx, c1 = bx + tx + lw + 2, tagY = by + H - 8;
        int inside = 0, total = 0;
        for (uint32_t c : {TEXT, SHADOW}) {
            inside += h.count(c0, by + 3, c1, tagY, c);
            total += h.count(bx, by, bx + W, portrait ? tagY : by + H, c);
        }
        EXPECT_GT(inside, int(200 * h.s() * h.s() / 4)) << "the text shows over the box";
        EXPECT_EQ(total, inside) << "text pixels in the box but outside its text column";
        // Nothing of the text's colour in a band of six pixels above the box and beside it.
        for (uint32_t c : {TEXT, SHADOW}) {
            EXPECT_EQ(h.count(bx, by - 6, bx + W, by, c), 0) << "above the box";
            if (bx > 0) {
                EXPECT_EQ(h.count(bx - 6, by, bx, by + H, c), 0) << "left of the box";
            }
            if (bx + W < hw) {
                EXPECT_EQ(h.count(bx + W, by, bx + W + 6, by + H, c), 0) << "right of the box";
            }
        }
        // The box's parchment around the text: left of the text column, on the box's middle row.
        int px = int(tx) - 6;
        int sx = left ? int(W) - 1 - px : px;  // the picture is drawn mirrored when left
        EXPECT_EQ(hudPixel(r.pictures[0], hw, bx + px, by + 27), speak.at(sx, 27));
    }
}

// The HUD with the gold panel shown, on a 16:9 and a 4:3 screen: the life number draws inside
// the tab that rises from the status panel's top edge, above the life gauge, and its plate crosses
// no border (the tab's outline and the panel's top border read as the sheet draws them); the gold
// count draws inside its panel.
TEST(PlayTestLooks, HudNumbersSitInsideTheirPanels) {
    SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px) << "run from the build folder after the content generator";
    for (auto [w, h] : {std::pair{480, 270}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto r = play::play(Scenario()
                                .screen(w, h)
                                .frames(40)
                                .call(5,
                                      [] {
                                          auto& hud = *Game::inst->ui;
                                          Game::inst->state->gold = 1234;
                                          hud.showGold = true;
                                      })
                                .watch("hud",
                                       [] {
                                           auto& hud = *Game::inst->ui;
                                           return std::to_string(hud.width) + " " + std::to_string(hud.height);
                                       })
                                .screenshot(39));
        ASSERT_TRUE(r.errors.empty()) << r.text();
        ASSERT_EQ(r.pictures.size(), 1u) << r.text();
        int hw = 0, hh = 0;
        ASSERT_EQ(std::sscanf(r.watches["hud"].back().c_str(), "%d %d", &hw, &hh), 2);
        const auto& p = r.pictures[0];
        Hud hud{p, hw};
        // The digits are white, or the full life's green.
        auto digits = [&](double x0, double y0, double x1, double y1) {
            return hud.count(x0, y0, x1, y1, 0xFFFFFFFF) + hud.count(x0, y0, x1, y1, 0x83CE33FF);
        };
        // The status panel starts at y 5, its tab (sheet 0 20 17 7) at (32, 0); the tab's inside
        // runs from x 33 to 47, from y 1 down into the panel, above the life gauge (from y 9).
        EXPECT_GT(digits(33, 1, 48, 9), 0) << "the life number";
        EXPECT_EQ(digits(0, 0, 80, 30), digits(33, 1, 48, 9)) << "life digits outside the tab";
        for (int x = 2; x <= 14; x++) EXPECT_EQ(hudPixel(p, hw, 32 + x, 0), sheet.at(x, 20)) << "the tab's top at " << x;
        for (int y = 2; y <= 5; y++) {
            EXPECT_EQ(hudPixel(p, hw, 32, y), sheet.at(0, 20 + y)) << "the tab's left side at " << y;
            EXPECT_EQ(hudPixel(p, hw, 48, y), sheet.at(16, 20 + y)) << "the tab's right side at " << y;
        }
        for (int x : {4, 20, 31, 49, 52}) EXPECT_EQ(hudPixel(p, hw, x, 5), sheet.at(x, 35)) << "the panel's top border at " << x;
        // The gold panel at y 4, 32 pixels from the right edge.
        EXPECT_GT(digits(hw - 32, 4, hw, 19), 0) << "the gold count";
        EXPECT_EQ(digits(hw - 32, 0, hw, 4), 0) << "digits above the gold panel";
    }
}

// The futur's figures in the Foreland: the hero and a villager stand, then walk (the hero by
// the arrow key), and through every animation their heads stay within ten degrees of upright;
// the hero turned to the camera, then a quarter of that away (three quarters), shows his eyes
// on the front of his head: dark irises about the middle of his eyes, not his skin, and seen from
// the front two of them, one either side.
TEST(PlayTestLooks, FuturFiguresHoldTheirHeadsUpAndShowTheirFaces) {
    constexpr int FRAMES = 110, WALK = 45;
    Scenario s;
    s.halfScreen().atChapter(Step::Futur).frames(FRAMES);
    // The hero turned by a, standing where he is.
    auto turn = [](double a) {
        auto& h = *Game::inst->hero;
        h.targetRotation = a;
        h.set_rotation(a);
    };
    s.call(5, [] {
        // On the open sand in the middle of the Foreland.
        play::placeHero(21, 5, 9);
        villager = rt::create<ent::Npc>(rt::String("Prophet"), rt::String(), rt::String(), 23, 5.5);
    });
    // Facing the camera (facing down, towards the viewer), then an eighth of a turn east of it.
    s.call(6, [turn] { turn(ent::z::Fighter::angleOfDir(9)); });
    s.screenshot(30, "front");
    s.call(31, [turn] { turn(ent::z::Fighter::angleOfDir(9) - std::numbers::pi / 4); });
    s.screenshot(34, "three-quarters");
    s.keyDown(WALK, SDLK_RIGHT).keyUp(FRAMES - 5, SDLK_RIGHT);
    s.call(WALK, [] { villager->sprite->play(rt::String("walk")); });
    s.watch("hero", [] { return headTilt(Game::inst ? Game::inst->hero : nullptr); });
    s.watch("villager", [] { return headTilt(villager); });
    s.watch("eyes", [] { return eyesOnScreen(Game::inst ? Game::inst->hero : nullptr); });
    s.call(FRAMES - 1, [] { villager = nullptr; });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["hero"].size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    for (const char* who : {"hero", "villager"}) {
        std::set<std::string> anims;
        double most = 0;
        std::string worst;
        for (int f = 10; f < FRAMES - 1; f++) {
            const std::string& w = r.watches[who][size_t(f)];
            double deg = 0;
            char anim[32] = "";
            ASSERT_EQ(std::sscanf(w.c_str(), "%lf %31s", &deg, anim), 2) << who << " at " << f << ": " << w;
            anims.insert(anim);
            if (deg > most) most = deg, worst = "frame " + std::to_string(f) + " in " + anim;
        }
        EXPECT_LT(most, 10) << who << "'s head leans most at " << worst;
        EXPECT_GE(anims.size(), 2u) << who << ": standing and walking";
        EXPECT_TRUE(anims.count("stand")) << who;
    }
    ASSERT_EQ(r.pictures.size(), 2u);
    for (const auto& p : r.pictures) {
        int x = 0, y = 0;
        const std::string& at = r.watches["eyes"][size_t(p.frame)];
        ASSERT_EQ(std::sscanf(at.c_str(), "%d %d", &x, &y), 2) << p.label << ": " << at;
        // The dark irises either side of the middle, counted on each side, and skin between them.
        int left = 0, right = 0, middle = 0;
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -8; dx <= 8; dx++) {
                uint32_t c = p.at(x + dx, y + dy);
                int r8 = int(c >> 24), g8 = int(c >> 16 & 0xFF), b8 = int(c >> 8 & 0xFF);
                bool dark = std::max({r8, g8, b8}) < 90 && std::max({r8, g8, b8}) - std::min({r8, g8, b8}) < 25;
                if (dark) (dx < 0 ? left : dx > 0 ? right : middle)++;
            }
        EXPECT_GE(left + right, 6) << p.label << ": the eyes at " << x << "," << y << " show " << std::hex << p.at(x, y);
        if (p.label == "front") {
            EXPECT_TRUE(left >= 2 && right >= 2 && middle <= 1)
                << "two eyes, not one bar: " << left << " and " << right << " dark, " << middle << " between";
        }
    }
}

// The futur's climb in 3D as a new game of its chapter opens: the view, framed as the platform
// camera frames the hero at the rock's west end, shows a platform rising from the floor ahead of
// him (rock and grass, not sky, in the band just above the floor right of him, clear of the HUD
// and of the touch buttons), not only the floor and the sky.
TEST(PlayTestLooks, TheClimbIn3DOpensOnAPlatformAhead) {
    constexpr int FRAMES = 40;
    auto r = play::play(Scenario().halfScreen().atChapter(Step::WClimb).frames(FRAMES).screenshot(FRAMES - 1, "opening"));
    EXPECT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    const auto& p = r.pictures[0];
    // The sky: pale (white near the horizon) or blue; the rock's grass and earth are neither.
    double rock = p.share(p.width * 35 / 100, p.height * 30 / 100, p.width * 95 / 100, p.height * 57 / 100,
                          [](int red, int green, int blue) { return std::min({red, green, blue}) < 150 && !(blue > red + 20 && blue >= green); });
    EXPECT_GT(rock, 0.04) << "no platform in the opening view";
}

// The shoot-em-up: the flying machine and one monster of each kind of the flock, lined up ahead
// of it. The boxes their models cover on the screen: the machine's longer side a sixth of the
// screen's height at least (120 pixels at 1280 x 720), the monsters' an eighth on average (90) and
// a tenth each (72). The 3D camera's field of view is fixed, so a quarter of the pixels shows the
// same shares.
TEST(PlayTestLooks, TheShooterFlyersReadAtTheScreensSize) {
    constexpr int W = 640, H = 360;
    Scenario s;
    s.screen(W, H).atChapter(Step::Shoot).frames(40).watch("boxes", [] { return flyerBoxes(W, H); });
    s.call(15, [] { shooter_pilot::lineUpFlock(flock, 3); });
    s.screenshot(35, "flyers");
    s.call(38, [] { flock.clear(); });
    auto r = play::play(s);
    EXPECT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    const std::string& boxes = r.watches["boxes"][35];
    int seen = 0, monsters = 0;
    for (size_t at = 0; at < boxes.size();) {
        char name[32];
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0, used = 0;
        if (std::sscanf(boxes.c_str() + at, "%31s %d %d %d %d;%n", name, &x0, &y0, &x1, &y1, &used) != 5 || used == 0) break;
        at += size_t(used);
        seen++;
        EXPECT_TRUE(x0 >= 0 && y0 >= 0 && x1 < W && y1 < H) << name << " out of the view: " << boxes;
        int side = std::max(x1 - x0, y1 - y0);
        if (std::string(name) == "hero") {
            EXPECT_GE(side * 6, H) << "the flying machine covers " << x1 - x0 << " x " << y1 - y0;
            continue;
        }
        monsters += side;
        EXPECT_GE(side * 10, H) << name << " covers " << x1 - x0 << " x " << y1 - y0;
    }
    EXPECT_EQ(seen, 5) << boxes;
    EXPECT_GE(monsters * 8, 4 * H) << "the monsters' mean side: " << boxes;
}

// The past's platform hero in "Sewers", standing on the floor clear of the touch pad: the pixels
// he covers (the picture with him against the same frame without him) show a body as broad as the
// top-down hero's, a third of his height across from the chest to the knees, not a sliver; each shows
// one of his sheet's solid colours, sharp, not a blend of his edge with the wall behind.
TEST(PlayTestLooks, ThePlatformHeroIsBroadAndSharp) {
    const std::set<uint32_t> solid = solidColours("platform/past/chars/hero.png");
    ASSERT_FALSE(solid.empty()) << "run from the build folder after the content generator";
    constexpr int W = 640, H = 360;
    Scenario s;
    s.screen(W, H).atChapter(Step::Sewers).frames(36);
    s.call(5, [] { Game::inst->hero->sprite->set_x(Game::inst->hero->sprite->x + 4); });
    s.screenshot(30, "hero");
    s.call(31, [] { Game::inst->hero->sprite->set_visible(false); });
    s.screenshot(32, "bare");
    auto r = play::play(s);
    EXPECT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    // The hero's pixels, in the left half where he stands.
    Covered c = covered(r.pictures[0], r.pictures[1], solid, 0, 0, W / 2, H);
    ASSERT_GT(c.count, 0) << "the hero does not show";
    int height = c.y1 - c.y0 + 1;
    EXPECT_GE(height, H / 12) << "the hero is " << c.x1 - c.x0 + 1 << " x " << height;
    // From the chest (two fifths down) to the knees: the middle row's width.
    std::vector<int> body(c.rowWidth.begin() + c.y0 + height * 2 / 5, c.rowWidth.begin() + c.y0 + height * 4 / 5);
    std::sort(body.begin(), body.end());
    int across = body[body.size() / 2];
    EXPECT_GE(across * 3, height) << "the hero is " << across << " pixels across his body and " << height << " tall";
    EXPECT_LE(c.blended * 20, c.count) << c.blended << " of the hero's " << c.count << " pixels are blends of his edge";
}

// A companion of the past as sharp as its hero: Deza by the road of the past forest, the pixels she
// covers (the picture with her against the same frame without her, in the box of her figure) each
// one of her sheet's solid colours, not a grey blend of her edge with the grass (she had one in
// three).
TEST(PlayTestLooks, ThePastCompanionIsSharp) {
    const std::set<uint32_t> solid = solidColours("past/chars/deza.png");
    ASSERT_FALSE(solid.empty()) << "run from the build folder after the content generator";
    constexpr int W = 640, H = 360;
    Scenario s;
    // Where she stands on the screen, in shares of its width and height, and a cell's width there:
    // her place in the level through its scroll.
    s.screen(W, H).option("--level").option("Forest:0").frames(24).watch("deza", [] {
        Game* g = Game::inst.get();
        ent::Npc* deza = npcOfKind("Deza");
        if (!deza || !deza->sprite || !deza->sprite->get_visible() || !g->level || !g->level->root2d || !g->sfx || g->sfx->width <= 0)
            return std::string("-");
        const double cs = g->level->cellSize, w = g->sfx->width, h = g->sfx->height;
        char out[96];
        std::snprintf(out, sizeof out, "%.4f %.4f %.4f", (g->level->root2d->x + deza->sprite->x * cs) / w,
                      (g->level->root2d->y + deza->sprite->y * cs) / h, cs / w);
        return std::string(out);
    });
    s.screenshot(20, "deza");
    s.call(21, [] {
        if (ent::Npc* deza = npcOfKind("Deza")) deza->sprite->set_visible(false);
    });
    s.screenshot(22, "bare");
    auto r = play::play(s);
    EXPECT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    double sx = 0, sy = 0, cell = 0;
    ASSERT_EQ(std::sscanf(r.watches["deza"][20].c_str(), "%lf %lf %lf", &sx, &sy, &cell), 3) << "Deza is not drawn";
    // Two cells up and down from where she stands and a cell and a half across: clear of the
    // forest's sparkles, which change from frame to frame.
    const double cw = cell * W;
    Covered c = covered(r.pictures[0], r.pictures[1], solid, int(sx * W - 1.5 * cw), int(sy * H - 2 * cw), int(sx * W + 1.5 * cw),
                        int(sy * H + 2 * cw));
    ASSERT_GT(c.count, 0) << "Deza does not show in " << r.watches["deza"][20];
    std::printf("Deza: %d pixels in %d x %d, %d blends\n", c.count, c.x1 - c.x0 + 1, c.y1 - c.y0 + 1, c.blended);
    EXPECT_LE(c.blended * 20, c.count) << c.blended << " of Deza's " << c.count << " pixels are blends of her edge";
}

}  // namespace looks_play_test
