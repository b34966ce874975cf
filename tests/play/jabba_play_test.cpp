// Play-tests of the lake boss Jabba in the real program, in the sample 3D lake arena of the futur
// period: the script brings him in and puts him on his circuit; on the shore he is stunned by a
// ball the hero strikes back at him, struck with the sword while stunned, and the script's scream
// runs when a blow takes him into the next phase; at his death the kill is reported and the gauge
// removed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "ent/z/Hero.h"
#include "ent/z/monsters/Jabba.h"
#include "ent/z/projectiles/JabbaShots.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "play/harness.h"
#include "play/view3d.h"
#include "ui/UI.h"

namespace jabba_play_test {

using ent::z::MobState;
using ent::z::monsters::Jabba;
using ent::z::projectiles::JabbaBall;
using ent::z::projectiles::JabbaMeteor;
using play::Scenario;

namespace {

const char* const LAKE = "cy5:Statey12:currentLevely9:JabbaLakey11:currentTimei2y11:startAnchory5:starty9:saveIndexzg";

rt::Ref<Jabba> boss() {
    if (!Game::inst) return nullptr;
    for (auto& f : Game::inst->fighters)
        if (auto* j = dynamic_cast<Jabba*>(f.get()); j && !j->isRemoved()) return rt::Ref<Jabba>(j);
    return nullptr;
}

template <class T>
int countOf() {
    int n = 0;
    if (Game::inst)
        for (auto& e : Game::inst->entities) n += dynamic_cast<T*>(e.get()) != nullptr && !e->isRemoved();
    return n;
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

}  // namespace

ent::z::Hero& hero() { return dynamic_cast<ent::z::Hero&>(*Game::inst->hero); }

void place(double x, double y, int dir) { play::placeHero(x, y, dir); }

std::string state() {
    auto j = boss();
    return j ? std::string(MobState::name(j->state.kind)) + " " + j->sprite->get_currentAnim().utf8() : "-";
}

int firstFrame(const std::vector<std::string>& w, const std::string& v, int from = 0) {
    for (size_t f = size_t(from); f < w.size(); f++)
        if (w[f] == v) return int(f);
    return -1;
}

TEST(PlayTestJabba, StunnedByHisOwnBallScreamingIntoTheNextPhaseAndKilled) {
    constexpr int SHORE = 500, BALL = 840, STRIKE = 920, KILL = 1152, FRAMES = 1400;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).inSlot(0, LAKE);
    // The hero of this slot is a beginner's: his life is raised so that he lives through the
    // boss's blows, which the test does not look at.
    s.call(3, [] {
        Game::inst->state->equip = {rt::String("Sword")};
        Game::inst->state->level->life = 5000;
        Game::inst->hero->life = 5000;
    });
    s.watch("hero", [] {
        auto j = boss();
        auto& h = *Game::inst->hero->sprite;
        return fmt(h.x) + "," + fmt(h.y) + "," + fmt(h.get_z()) + (j ? " boss " + fmt(j->sprite->x) + "," + fmt(j->sprite->y) + "," + fmt(j->sprite->get_z()) + (j->isVulnerable ? " vul" : "") + (j->canBeHit() ? " can" : "") : "");
    });
    s.watch("water", [] {
        auto j = boss();
        auto* l3 = dynamic_cast<map::ZLevel3d*>(Game::inst->level.get());
        return j && l3 ? fmt(l3->getWaterLevel()) + " g " + fmt(l3->getHeight(j->sprite->x, j->sprite->y, j->sprite->get_z())) + " low " + std::to_string(l3->getLowHeight(int(j->sprite->x), int(j->sprite->y))) + " wz " + fmt(j->waterZ) : "-";
    });
    // Where his model is drawn: off his place, or with no part over the water, and whether he shows.
    s.watch("model", [] {
        auto j = boss();
        auto* s3 = j ? dynamic_cast<Sprite3d*>(j->sprite.get()) : nullptr;
        auto* l3 = dynamic_cast<map::ZLevel3d*>(Game::inst->level.get());
        if (!s3 || !s3->obj || !l3) return std::string("-");
        auto& m = s3->obj->getAbsPos();
        bool placed = std::fabs(m->_41 - j->sprite->x) < 0.01 && std::fabs(m->_42 - j->sprite->y) < 0.01;
        bool above = s3->obj->getBounds()->zMax > j->waterZ + 1;
        return std::string(placed ? "placed" : "off") + (above ? " above" : " under");
    });
    s.watch("jabba", state).watch("life", [] { auto j = boss(); return j ? std::to_string(j->life) : "-"; });
    s.watch("meteors", [] { return std::to_string(countOf<JabbaMeteor>()) + " " + std::to_string(countOf<JabbaBall>()); });
    s.watch("gauge", [] { return Game::inst && Game::inst->ui && Game::inst->ui->hasBossBar() ? "gauge" : "none"; });
    s.watch("done", [] {
        auto l = Game::inst && Game::inst->state ? Game::inst->state->getLevel("JabbaLake") : nullptr;
        return l && l->flags && l->flags->get(rt::String("done")).isTrue() ? "done" : "-";
    });
    // The hero at the island's top edge, looking at the boss turning at the top corner: the camera
    // frames them together below the boss bar (it showed the hero alone, the boss under the bar or
    // out of the picture).
    s.call(290, [] { place(25, 17, 1); });
    s.screenshot(300, "lake");
    s.watch("framing", [] { return play::framing3d(480, 270); });
    // Down the right side of his circuit: the hero at the island's right edge, south-west of him,
    // so that the picture shows him whole, swimming on the water with his wake.
    s.call(385, [] {
        auto j = boss();
        place(31.5, std::clamp(j->sprite->y + 6.3, 14.5, 31.5), 1);
    });
    s.screenshot(395, "swimming");
    // The next shore attack falls due at once, on the top side: he climbs onto the island there.
    s.call(SHORE, [] {
        auto j = boss();
        j->atkList = {2};
        j->attackDelay = -1;
    });
    // Standing on the shore: a ball lies between him and the hero, who strikes it back.
    s.call(BALL, [] {
        auto j = boss();
        place(j->sprite->x, j->sprite->y + 3.7, 1);
        auto b = rt::create<JabbaBall>(rt::Ref<ent::Entity>(j), j->sprite->x, j->sprite->y + 2.8);
        b->ground = true;
        b->speed = 0;
    });
    s.keyDown(BALL + 1, SDLK_f).keyUp(BALL + 4, SDLK_f);
    // Stunned: a blow of the hero's that takes him into the next third of his life.
    s.call(STRIKE, [] {
        auto j = boss();
        j->life = j->rowLife() * 2 / 3 + 1;  // the last point of his first third
        rt::Ref<ent::FighterBase> h = Game::inst->hero;
        j->hurt(h.get(), h->W);
    });
    s.call(KILL, [] {
        auto j = boss();
        j->life = 1;
        j->isVulnerable = true;
        rt::Ref<ent::FighterBase> h = Game::inst->hero;
        j->hurt(h.get(), h->W);
    });
    // Back on his circuit, up the left side: the hero on the island south-east of him, not in
    // front of him, as he dies in the water.
    s.call(KILL - 2, [] { auto j = boss(); place(std::clamp(j->sprite->x + 4.5, 14.5, 31.5), std::clamp(j->sprite->y + 5, 14.5, 31.5), 1); });
    // Dying: his burning body with its flames and light, the burst model behind him; when "death"
    // has played, the last burst of flames over the body left in its final pose.
    s.screenshot(KILL + 15, "death");
    s.screenshot(KILL + 64, "death burst");
    auto r = play::play(s);
    auto& jabba = r.watches["jabba"];
    ASSERT_EQ(jabba.size(), size_t(FRAMES)) << r.text();
    // In the water, on his circuit, firing volleys that leave balls.
    EXPECT_NE(firstFrame(jabba, "Swim swim"), -1) << r.text();
    EXPECT_NE(firstFrame(jabba, "Turn swim_turn"), -1);
    // Swimming, his model is drawn where he is, his back and head over the water.
    EXPECT_EQ(r.watches["model"][400], "placed above") << r.text();
    for (auto& m : r.watches["model"]) EXPECT_EQ(m.rfind("off", 0), std::string::npos) << r.text();
    // On his circuit he swims at the water's height, also right after the script's "battle" (whose
    // easing ends with his dive).
    for (size_t f = 0; f < jabba.size(); f++)
        if (jabba[f] == "Swim swim") {
            auto& w = r.watches["hero"][f];
            EXPECT_EQ(w.substr(w.rfind(',') + 1, 5), "-1.50") << f << " " << w;
        }
    // Framed together: the hero's feet and head inside the picture, the boss's head too, below his bar.
    double fx, fy, hx, hy, bx, by, bar;
    const std::string& framing = r.watches["framing"][300];
    ASSERT_EQ(std::sscanf(framing.c_str(), "%lf %lf %lf %lf boss %lf %lf bar %lf", &fx, &fy, &hx, &hy, &bx, &by, &bar), 7) << framing;
    EXPECT_TRUE(fx >= 0 && fx < 480 && fy < 270 && hy > bar) << "the hero not framed: " << framing;
    EXPECT_TRUE(bx >= 0 && bx < 480 && by > bar && by < 270) << "the boss not framed below his bar: " << framing;
    int climb = firstFrame(jabba, "Attack swim_to_stand", SHORE);
    ASSERT_GE(climb, 0) << r.text();
    int stun = firstFrame(jabba, "Stun stun01", BALL);
    ASSERT_GE(stun, 0) << r.text();
    EXPECT_LT(stun, BALL + 60);
    const int full = std::stoi(r.watches["life"][0]), third = full * 2 / 3 + 1;
    EXPECT_LT(std::stoi(r.watches["life"][size_t(stun)]), full);
    // The sword's blow counts while he is stunned; into the next third the stun ends, the script's
    // scream runs, and he dives back to his circuit.
    int hurt = -1;
    for (int f = STRIKE; f < KILL && hurt < 0; f++)
        if (std::stoi(r.watches["life"][size_t(f)]) < third) hurt = f;
    ASSERT_GE(hurt, 0) << r.text();
    int scream = firstFrame(jabba, "Stun scream", hurt);
    EXPECT_GE(scream, 0) << r.text();
    EXPECT_GE(firstFrame(jabba, "Swim swim", scream), 0);
    // His death: the gauge goes at once, the kill (with its experience) once "death" has played.
    int dead = firstFrame(jabba, "Dead death", KILL);
    ASSERT_GE(dead, 0) << r.text();
    EXPECT_EQ(r.watches["gauge"][size_t(dead)], "none");
    EXPECT_EQ(r.watches["gauge"][size_t(KILL - 1)], "gauge");
    EXPECT_EQ(r.watches["done"].back(), "done");
    EXPECT_EQ(r.watches["done"][size_t(dead)], "-");  // reported when "death" has played
    EXPECT_EQ(jabba.back(), "Dead stun02");
}

namespace {

std::map<std::string, std::string>& tables() {
    static std::map<std::string, std::string> t;
    return t;
}

// The rules of the fight worked out on the level's boss, in the water before the script starts.
void workTables() {
    auto& t = tables();
    auto j = boss();
    // Phases by life (row life 30): above the row's life they stay at 0.
    {
        std::string out;
        for (int life : {45, 30, 21, 20, 11, 10, 1, 0}) out += std::to_string(life) + ":" + std::to_string(Jabba::phaseOf(life, 30)) + " ";
        t["phase"] = out;
    }
    // The attack plan: 3 or 4 swim attacks, then the shore attack; power from the life; hits cleared.
    {
        std::string out;
        for (int life : {j->rowLife(), j->rowLife() / 2, j->rowLife() / 6}) {
            j->atkList.clear();
            j->life = life;
            j->hitTime = 2;
            j->setAtkList();
            std::string plan;
            for (int a : j->atkList) plan += std::to_string(a);
            out += (plan == "1112" || plan == "11112" ? std::string("plan") : plan) + " p" + std::to_string(j->power) + " h" +
                   std::to_string(j->hitTime) + "; ";
        }
        j->life = j->rowLife();
        j->atkList.clear();
        t["plan"] = out;
    }
    // ready: past the side's middle less the offset, in the direction of travel.
    {
        std::string out;
        j->ox = 17;
        j->oy = 17;
        struct Row {
            double rot, x, y, off;
        } rows[] = {{0, 16.5, 5, 0}, {0, 17.5, 5, 0}, {0, 13.5, 5, 4}, {M_PI / 2, 29, 13.5, 4}, {M_PI, 17.5, 29, 0},
                    {M_PI, 16.5, 29, 0}, {-M_PI / 2, 5, 17.5, 0}, {-M_PI / 2, 5, 16.5, 0}};
        for (auto& r : rows) {
            j->set_rotation(r.rot);
            j->sprite->x = r.x;
            j->sprite->y = r.y;
            out += std::to_string(j->ready(r.off)) + " ";
        }
        t["ready"] = out;
    }
    // Volleys by power and mode: points, pairs from the bones, meteors per point, aimed ones, gap.
    {
        std::string out;
        for (bool m0 : {true, false})
            for (int p = 0; p <= 2; p++) {
                auto v = Jabba::volleyOf(p, m0);
                out += std::to_string(v.points) + "/" + std::to_string(v.pairs) + "/" + std::to_string(v.perPoint) + "/" +
                       std::to_string(v.aimed) + "/" + fmt(v.gap) + " ";
            }
        t["volley"] = out;
    }
    // The grid keeps its first and last lines.
    {
        auto xs = Jabba::gridLines(17, 7, 8, 3);
        std::string out;
        for (double x : xs) out += fmt(x) + " ";
        t["grid"] = out;
    }
    // Ball returns: straight away from the hero, or homing on the boss within 54 degrees of him.
    {
        std::string out;
        j->sprite->x = 17;
        j->sprite->y = 5;
        auto& h = *Game::inst->hero->sprite;
        struct Row {
            double hx, hy;
        } rows[] = {{17, 12}, {16, 12}, {15, 11}, {13, 10}, {17, 8}};
        for (auto& r : rows) {
            h.x = r.hx;
            h.y = r.hy;
            auto b = rt::create<JabbaBall>(rt::Ref<ent::Entity>(j), 17, 10);
            b->hurtBy(Game::inst->hero);
            out += fmt(b->ang) + (b->heroShoot ? " " : "? ");
            b->remove();
        }
        t["ball"] = out;
    }
}

}  // namespace

TEST(PlayTestJabba, TheRulesOfTheFight) {
    Scenario s;
    s.screen(480, 270).frames(8).inSlot(0, LAKE).call(5, workTables);
    for (const char* k : {"phase", "plan", "ready", "volley", "grid", "ball"})
        s.watch(k, [k] { return tables().count(k) ? tables()[k] : std::string("-"); });
    auto r = play::play(s);
    auto at = [&](const char* k) { return r.watches[k].back(); };
    EXPECT_EQ(at("phase"), "45:0 30:0 21:0 20:1 11:1 10:2 1:2 0:2 ") << r.text();
    EXPECT_EQ(at("plan"), "plan p0 h0; plan p1 h0; plan p2 h0; ");
    EXPECT_EQ(at("ready"), "0 1 1 1 0 1 0 1 ");
    // Mode 0 at power 0, 1, 2, then another mode: at power 2 five pairs, three points of six, six
    // aimed meteors 20 steps apart.
    EXPECT_EQ(at("volley"), "1/1/1/1/50.00 2/2/2/2/35.00 3/3/3/3/20.00 1/3/2/2/50.00 2/4/4/4/35.00 3/5/6/6/20.00 ");
    EXPECT_EQ(at("grid"), "10.00 12.00 14.00 18.00 20.00 22.00 24.00 ");
    // The boss above the ball, the hero below it: straight below (0 degrees off) and 26 degrees off,
    // the ball homes on the boss (up, -pi/2); 64 and 90 degrees off, and from above, it flies
    // straight away from the hero.
    EXPECT_EQ(at("ball"), "-1.57 -1.57 5.82 6.28 1.57 ");
}

}  // namespace jabba_play_test
