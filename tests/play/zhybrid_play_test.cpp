// Play-test of the final fight in the real program, from the chapter "ZBoss": the hero steps into
// the hall (the script spreads the crystals, the boss rises and the fight begins), breaks the
// three crystals (robots wake), strikes the boss while the field is down, sees the field restored,
// then kills him: about 10.5 s later the game is in "PFinalBoss" with the hero's life kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ent/Asset3D.h"
#include "ent/Entity.h"
#include "ent/z/monsters/Bot.h"
#include "ent/z/monsters/Hybrid.h"
#include "ent/z/objects/Crystal.h"
#include "game/Game.h"
#include "game/State.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "hxd/Timer.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "play/harness.h"
#include "play/view3d.h"

namespace zhybrid_play_test {

using ent::z::MobState;
using ent::z::monsters::Bot;
using ent::z::monsters::Hybrid;
using play::Scenario;

namespace {

Hybrid* boss() {
    if (!Game::inst) return nullptr;
    for (auto& e : Game::inst->entities)
        if (auto* h = dynamic_cast<Hybrid*>(e.get()); h && !h->isRemoved()) return h;
    return nullptr;
}

void breakCrystals() {
    auto* h = boss();
    auto* g = Game::inst.get();
    if (!h || !g || !g->hero) return;
    for (auto& c : h->crystals) c->hurt(g->hero.get(), ent::Entity::defaultWeapon());
}

void strike() {
    auto* h = boss();
    auto* g = Game::inst.get();
    if (h && g && g->hero && h->canBeHit()) h->hurt(g->hero.get(), g->hero->W ? g->hero->W : ent::Entity::defaultWeapon());
}

// The room's scenery: "<dais> <lattices> <laser fences> <blocks and columns as entities>
// <blocks and columns placed>", the last the models the room's build laid as its own geometry.
std::string sceneryWatch() {
    auto* g = Game::inst.get();
    auto* l = g ? dynamic_cast<map::ZLevel3d*>(g->level.get()) : nullptr;
    if (!l) return "-";
    int central = 0, matrix = 0, laser = 0, falling = 0;
    for (auto& e : g->entities) {
        auto* a = dynamic_cast<ent::Asset3D*>(e.get());
        if (!a || a->isRemoved() || !a->kind.object) continue;
        std::string p = a->kind.object->toString().utf8();
        std::string n = p.substr(p.find_last_of('/') + 1);
        if (n.rfind("central", 0) == 0) central++;
        else if (n.rfind("matrix", 0) == 0) matrix++;
        else if (n == "laserall.FBX") laser++;
        else if (n.rfind("cube", 0) == 0 || n.rfind("pillar", 0) == 0) falling++;
    }
    int placed = 0;
    for (const char* k : {"cube", "pillar"})
        if (auto it = l->assets.find(rt::String(k)); it != l->assets.end() && !it->second.empty()) placed++;
    return std::to_string(central) + " " + std::to_string(matrix) + " " + std::to_string(laser) + " " +
           std::to_string(falling) + " " + std::to_string(placed);
}

// "<camera object followed> <near plane> <near blur>".
std::string cameraWatch() {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera) return "-";
    auto* comp = dynamic_cast<map::fx::Composite*>(scene->renderer.get());
    auto& f = scene->camera->follow;
    char b[96];
    std::snprintf(b, sizeof b, "%s %.2f %d", f && f->pos ? f->pos->name.utf8().c_str() : "game", scene->camera->zNear,
                  comp ? int(comp->nearDof) : -1);
    return b;
}

// The boss's field wall on screen: "x,y x,y ..." for the points of the wall (every 7.5 degrees,
// 9.5 units round the field's centre, 1.2 above its foot, bent down with their distance as the
// level draws them) that fall inside a w x h picture; "-" without the field.
std::string fieldWallWatch(int w, int h) {
    auto* b = boss();
    if (!b || !b->field || !b->field->sprite) return "-";
    auto& f = *b->field->sprite;
    std::string out;
    for (int k = 0; k < 48; k++) {
        double a = k * 2 * M_PI / 48, sx = 0, sy = 0;
        if (!play::onScreen3d(f.x + 9.5 * std::cos(a), f.y + 9.5 * std::sin(a), f.get_z() + 1.2, w, h, sx, sy)) continue;
        int px = int(sx), py = int(sy);
        if (px < 0 || py < 0 || px >= w || py >= h) continue;
        out += std::to_string(px) + "," + std::to_string(py) + " ";
    }
    return out.empty() ? "-" : out;
}

// Of the watched wall points, how many are bluer (blue less red up by more than 20) in the
// picture with the field than in the one without it, and how many there are.
std::pair<int, int> bluerAt(const play::Report::Picture& up, const play::Report::Picture& gone, const std::string& points) {
    int bluer = 0, all = 0, x = 0, y = 0;
    auto tint = [](uint32_t c) { return int((c >> 8) & 255) - int(c >> 24); };
    for (size_t at = 0; std::sscanf(points.c_str() + at, "%d,%d", &x, &y) == 2;) {
        all++;
        if (tint(up.at(x, y)) - tint(gone.at(x, y)) > 20) bluer++;
        at = points.find(' ', at);
        if (at == std::string::npos) break;
        at++;
    }
    return {bluer, all};
}

}  // namespace

// The hall as the chapter opens: its columns and blocks, the dais under the boss, the lattices and
// the laser fence; the boss's rise ("levitate") filmed through his own camera, close, without the
// near blur, then the game's view back.
TEST(PlayTestFinalBoss, TheHallsSceneryAndTheRiseFilmedThroughHisCamera) {
    constexpr int FRAMES = 300;
    Scenario s;
    s.screen(480, 270).atChapter(Step::ZBoss).frames(FRAMES);
    s.watch("scenery", sceneryWatch);
    s.watch("camera", cameraWatch);
    s.screenshot(40, "rise");
    // The west wall's columns and blocks, and a lattice overhead.
    s.call(250, [] {
        if (Game::inst && Game::inst->hero) Game::inst->hero->sprite->set_x(4.5), Game::inst->hero->sprite->set_y(11.5);
    });
    s.screenshot(280, "hall");
    auto r = play::play(s);
    auto& cam = r.watches["camera"];
    ASSERT_EQ(cam.size(), size_t(FRAMES)) << r.text();
    // The script's "levitate" runs as the hero enters, before the first frame is drawn.
    int from = -1, to = -1;
    for (int f = 0; f < FRAMES; f++) {
        if (from < 0 && cam[size_t(f)].rfind("Camera005", 0) == 0) from = f;
        if (from >= 0 && to < 0 && cam[size_t(f)].rfind("game", 0) == 0) to = f;
    }
    ASSERT_GE(from, 0) << cam[30];
    EXPECT_EQ(cam[size_t(from)], "Camera005 0.50 0");
    ASSERT_GT(to, from) << cam.back();
    EXPECT_NEAR(to - from, 120, 6);  // the 2 s of "cutscene01"
    EXPECT_EQ(cam[size_t(to)].substr(cam[size_t(to)].size() - 2), " 1");
    EXPECT_NE(cam[size_t(to)], "game 0.50 1");  // the game's own near plane back
    std::printf("filmed through Camera005 from frame %d to %d: %s, then %s\n", from, to, cam[size_t(from)].c_str(),
                cam[size_t(to)].c_str());
    EXPECT_EQ(r.watches["scenery"][200], "1 2 1 0 2");
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

TEST(PlayTestFinalBoss, CrystalsFieldDeathAndTheCollapseTowardsTheLastHall) {
    constexpr int FRAMES = 1650;
    Scenario s;
    s.screen(320, 180).atChapter(Step::ZBoss).frames(FRAMES);
    // Out of the field's reach, the hero keeps to the hall's south.
    s.call(400, breakCrystals);
    s.call(405, strike);
    s.call(700, breakCrystals);
    s.call(705, [] {
        if (auto* h = boss()) h->life = 1, h->isBlinking = false;
    });
    s.call(706, strike);
    s.call(706, [] {
        if (Game::inst && Game::inst->hero) Game::inst->hero->life = 7;
    });
    // Seconds of the frame clock since the killing blow (the queues' delays count on it).
    static double since = -1;
    for (int f = 706; f < FRAMES; f++)
        s.call(f, [] { since = since < 0 ? 0 : since + hxd::Timer::deltaT; });
    s.watch("since", [] {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f", since);
        return std::string(b);
    });
    // The pictures from near the boss: the field and its beams, then the crystals broken.
    auto nearBoss = [] {
        auto* h = boss();
        auto* g = Game::inst.get();
        if (h && g && g->hero) g->hero->sprite->set_x(h->sprite->x), g->hero->sprite->set_y(h->sprite->y + 9.5);
    };
    s.call(389, nearBoss).call(401, nearBoss);
    s.call(392, [] { Game::inst->hero->sprite->set_y(23.5); });
    s.call(404, [] { Game::inst->hero->sprite->set_y(23.5); });
    s.screenshot(390, "field");
    s.screenshot(402, "dark");
    // Up and gone seen from the hall's south, the camera settled on the hero and the boss.
    s.screenshot(385, "fieldup").screenshot(470, "fieldgone");
    s.screenshot(1000, "collapse");
    s.watch("wall", [] { return fieldWallWatch(320, 180); });
    s.watch("boss", [] {
        auto* h = boss();
        if (!h) return std::string("-");
        char b[96];
        std::snprintf(b, sizeof b, "%s life %d %s lock %d", MobState::name(h->state.kind), h->life,
                      h->breakable ? "down" : "up", int(h->scriptLock));
        return std::string(b);
    });
    s.watch("scenery", sceneryWatch);
    s.watch("awake", [] {
        int n = 0;
        if (Game::inst)
            for (auto& e : Game::inst->entities)
                if (auto* b = dynamic_cast<Bot*>(e.get()); b && !b->sleeping) n++;
        return std::to_string(n);
    });
    s.watch("level", [] {
        auto* g = Game::inst.get();
        if (!g || !g->state) return std::string("-");
        return g->state->currentLevel.utf8() + " life " + std::to_string(g->hero ? g->hero->life : -1);
    });
    auto r = play::play(s);
    auto& w = r.watches["boss"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_NE(w[399].find("lock 0"), std::string::npos) << "the script did not start the fight: " << w[399];
    EXPECT_NE(w[399].find(" up "), std::string::npos) << w[399];
    EXPECT_NE(w[401].find(" down "), std::string::npos) << w[401];
    EXPECT_GT(std::stoi(r.watches["awake"][401]), 0);
    int l404 = 0, l410 = 0;
    ASSERT_EQ(std::sscanf(w[404].c_str(), "%*s life %d", &l404), 1) << w[404];
    ASSERT_EQ(std::sscanf(w[410].c_str(), "%*s life %d", &l410), 1) << w[410];
    EXPECT_LT(l410, l404) << "the blow in the open field did nothing";
    EXPECT_NE(w[699].find(" up "), std::string::npos) << "the field was not restored: " << w[699];
    EXPECT_EQ(w[707].rfind("Dead", 0), 0u) << w[707];
    // The room before the blow, the laser fence off at it, and the room falling from the collapse
    // (6 s later): blocks and columns rebuilt as falling entities, the lattices rising.
    auto& sc = r.watches["scenery"];
    EXPECT_EQ(sc[700], "1 2 1 0 2");
    EXPECT_EQ(sc[708].substr(0, 6), "1 2 0 ") << sc[708];
    int falling = 0;
    ASSERT_EQ(std::sscanf(sc[1080].c_str(), "%*d %*d %*d %d", &falling), 1) << sc[1080];
    EXPECT_EQ(falling, 16) << sc[1080];
    std::printf("scenery (dais, lattices, fence, falling, placed): %s before, %s at the collapse\n", sc[700].c_str(),
                sc[1080].c_str());
    // About 10.5 s after the blow: the last hall, the hero's life kept.
    auto& lv = r.watches["level"];
    int changed = -1;
    for (int f = 707; f < FRAMES && changed < 0; f++)
        if (lv[size_t(f)].rfind("PFinalBoss", 0) == 0) changed = f;
    ASSERT_GT(changed, 0) << lv.back();
    // The life he had in the room (the woken robots may have hurt him meanwhile).
    EXPECT_EQ(lv[size_t(changed)].substr(lv[size_t(changed)].find(" life")),
              lv[size_t(changed) - 1].substr(lv[size_t(changed) - 1].find(" life")));
    double t = std::stod(r.watches["since"][size_t(changed)]);
    std::printf("the last hall at frame %d, %.2f s after the blow\n", changed, t);
    EXPECT_NEAR(t, 10.5, 0.2);
    // The field shows: seen from the same place (the hero still in the hall's south), its wall
    // tints the picture blue where it stands, and the tint is gone once the crystals are broken.
    auto shot = [&](const std::string& label) -> const play::Report::Picture* {
        for (auto& p : r.pictures)
            if (p.label == label) return &p;
        return nullptr;
    };
    auto* up = shot("fieldup");
    auto* gone = shot("fieldgone");
    ASSERT_TRUE(up && gone);
    auto [bluer, seen] = bluerAt(*up, *gone, r.watches["wall"][385]);
    std::printf("field wall: %d of %d points on screen bluer with the field up\n", bluer, seen);
    ASSERT_GE(seen, 6) << r.watches["wall"][385];
    EXPECT_GE(bluer * 3, seen) << r.watches["wall"][385];
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace zhybrid_play_test
