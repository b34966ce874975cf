// Play-test of the sample world maps in the real program: the present's map walked by keys to the
// mine's entrance; from the jetty the hero with the boat sails onto the lake and lands again, and
// the village's two-way gate offers the travel and sends the hero to the anchor of the half he
// stands in; the present's map keeps its clouds and birds and leaves nothing behind, its crater
// smokes and its rocks float between the acts, and the future's map of models loads and plays.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "ent/z/monsters/Rocks.h"
#include "game/Sprite3d.h"
#include "h2d/Text.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/PWorldMap.h"
#include "map/WorldMap3d.h"
#include "play/harness.h"
#include "play/walk_arrow.h"
#include "rt/ClassDecl.h"

namespace worldmap_play_test {

using play::Scenario;

namespace {

// A slot on the world map of the present, at its start anchor.
const char* const WORLD = "cy5:Statey12:currentLevely8:WorldMapy11:currentTimei1y11:startAnchory5:starty9:saveIndexzg";

std::string heroWatch() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
    if (!h || !g->level) return "-";
    char b[160];
    auto a = h->getAction();
    std::snprintf(b, sizeof b, "%s %.1f %.1f %s %s", g->level->id().utf8().c_str(), h->sprite->x, h->sprite->y,
                  h->onBoat ? "boat" : "foot", a ? a->text.utf8().c_str() : "-");
    return b;
}

// The world map's life: "<groups> <birds>" with the class, or "-" elsewhere.
std::string life() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "-";
    if (auto* l = dynamic_cast<map::PWorldMap*>(g->level.get()))
        return "2d " + std::to_string(l->clouds.size()) + " " + std::to_string(l->birds.size());
    if (auto* l = dynamic_cast<map::WorldMap3d*>(g->level.get()))
        return "3d " + std::to_string(l->clouds.size()) + " " + std::to_string(l->birds.size());
    return "- " + g->level->id().utf8();
}

// The crater's smoke and the floating rocks: particles, the lowest particle's height above the
// crater's centre in pixels, the rocks and their heights summed.
std::string crater() {
    Game* g = Game::inst.get();
    auto* l = g ? dynamic_cast<map::PWorldMap*>(g->level.get()) : nullptr;
    if (!l) return "-";
    double top = 0;
    for (auto& p : l->parts) top = std::min(top, p->p->y);
    int rocks = 0;
    double ys = 0;
    for (auto& e : g->entities)
        if (auto* r = dynamic_cast<ent::z::monsters::FlyRock*>(e.get())) {
            rocks++;
            ys += r->sprite->y;
        }
    char b[96];
    std::snprintf(b, sizeof b, "%zu %.1f %d %.5f", l->parts.size(), top, rocks, ys);
    return b;
}

std::string objects() { return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount()); }

// Straight to a level's anchor, as a door does.
void travel(const char* level, int time, const char* anchor) {
    Game& g = *Game::inst;
    g.state->currentLevel = rt::String(level);
    g.state->currentTime = time;
    g.state->startAnchor = rt::String(anchor);
    g.changeLevel();
}

// The map's player: walks to each point in turn by held arrows (x first), then faces `dir` with a
// short step and presses the action key until the level changes, as a place on the map is entered;
// a list's first offer is taken.
struct MapWalker {
    struct Point {
        double x, y;
    };
    std::vector<Point> points;
    play::HeldKeys::Dir dir = play::HeldKeys::NONE;
    size_t at = 0;
    int t = 0;
    play::HeldKeys keys;

    void operator()() {
        using Dir = play::HeldKeys::Dir;
        t++;
        Game* g = Game::inst.get();
        if (!g || !g->hero || !g->level || g->level->id() != rt::String("WorldMap") ||
            (g->heroApi && g->heroApi->isLocked())) {
            keys.holdDir(Dir::NONE);
            return play::holdKey(keys.act, g && g->heroApi && g->heroApi->isLocked() && t % 8 < 3, SDLK_g);
        }
        if (at < points.size()) {
            play::holdKey(keys.act, false, SDLK_g);
            Dir d = walk_arrow::towards(points[at].x - g->hero->sprite->x, points[at].y - g->hero->sprite->y, false, 0.25);
            if (d == Dir::NONE) at++;
            return keys.holdDir(d);
        }
        keys.holdDir(t % 16 < 3 ? dir : Dir::NONE);
        play::holdKey(keys.act, t % 16 >= 6 && t % 16 < 9, SDLK_g);
    }
};

}  // namespace

// The present's map walked by keys alone: from the start anchor on the long road the hero follows
// it north and the road west to the mine's entrance in the rocks' face, and the action key there
// takes him into the mine at its "start" anchor.
TEST(PlayTestWorldMap, ThePresentMapIsWalkedToTheMineByKeys) {
    constexpr int FRAMES = 600;
    auto walker = std::make_shared<MapWalker>();
    walker->points = {{5.5, 7.5}, {2.5, 7.5}, {2.5, 7.0}};
    walker->dir = play::HeldKeys::UP;
    Scenario s;
    s.frames(FRAMES).screen(480, 270).inSlot(0, WORLD).watch("hero", heroWatch);
    for (int f = 5; f < FRAMES; f++) s.call(f, [walker] { (*walker)(); });
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(w[4].find("WorldMap 5.5"), std::string::npos) << w[4];
    // On foot round the roads' corner, then by the entrance, whose action names the mine, and in.
    auto first = [&](const std::function<bool(const std::string&)>& is) {
        for (size_t f = 0; f < w.size(); f++)
            if (is(w[f])) return int(f);
        return -1;
    };
    int bend = first([](const std::string& x) {
        double hx = 0, hy = 0;
        char foot[8] = {};
        return std::sscanf(x.c_str(), "WorldMap %lf %lf %7s", &hx, &hy, foot) == 3 && std::abs(hx - 5.5) < 0.3 &&
               std::abs(hy - 7.5) < 0.3 && std::string(foot) == "foot";
    });
    int door = first([](const std::string& x) { return x.rfind("WorldMap 2.", 0) == 0 && x.find(" Mine") != std::string::npos; });
    int entered = first([](const std::string& x) { return x.rfind("Mine ", 0) == 0; });
    EXPECT_GT(bend, 4) << r.text();
    EXPECT_GT(door, bend) << r.text();
    EXPECT_GT(entered, door) << r.text();
    // At the mine's "start" anchor (3, 7).
    EXPECT_EQ(w.back(), "Mine 3.5 7.9 foot -");
}


TEST(PlayTestWorldMap, TheHeroSailsFromTheJettyAndTakesTheGateByItsHalf) {
    Scenario s;
    s.frames(170)
        .screen(480, 270)
        .inSlot(0, WORLD)
        .watch("hero", heroWatch)
        .call(3,
              [] {
                  Game& g = *Game::inst;
                  g.state->inventory.push_back(InventoryEntry{rt::String("Boat"), 1});
                  g.hero->sprite->set_x(9.5);
                  g.hero->sprite->set_y(4.8);
              })
        .keyDown(5, SDLK_RIGHT)
        .keyUp(50, SDLK_RIGHT)
        .keyDown(52, SDLK_LEFT)
        .keyUp(100, SDLK_LEFT)
        .call(110,
              [] {
                  // In the northern half of the gate (8, 7, 1 x 2).
                  Game::inst->hero->sprite->set_x(8.5);
                  Game::inst->hero->sprite->set_y(7.6);
              })
        .keyDown(114, SDLK_SPACE)
        .keyUp(118, SDLK_SPACE);
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), 170u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto on = [&](int from, int to, const char* what) {
        for (int f = from; f < to; f++)
            if (w[size_t(f)].find(what) != std::string::npos) return f;
        return -1;
    };
    EXPECT_NE(w[4].find("WorldMap 9.5"), std::string::npos) << w[4];
    EXPECT_NE(w[4].find("foot"), std::string::npos) << w[4];
    int boarded = on(5, 50, " boat ");
    EXPECT_GT(boarded, 5) << r.text();  // onto the water east of the jetty
    int landed = on(52, 110, " foot ");
    EXPECT_GT(landed, 52) << r.text();  // back on the jetty
    EXPECT_NE(w[112].find("First village"), std::string::npos) << w[112];
    // The travel ends in the village at its "start" anchor (9, 10), not at "ending" (10, 6).
    EXPECT_NE(w[169].find("FirstVillage 9.5"), std::string::npos) << w[169];
}

// From the present's slot the map keeps 15 cloud groups and 25 birds over 600 frames; then the
// hero goes to the village and back twice: in the village the second time the game holds no more
// objects and entities than the first (the clouds, birds and their callbacks left with the map).
TEST(PlayTestWorldMap, ThePresentMapKeepsItsCloudsAndBirdsAndLeavesNothingBehind) {
    constexpr int STAY = 610, CYCLE = 200, FRAMES = STAY + 2 * CYCLE;
    Scenario s;
    s.frames(FRAMES).screen(480, 270).inSlot(0, WORLD).watch("life", life).watch("objects", objects).screenshot(40, "clouds");
    for (int k = 0; k < 2; k++) {
        int b = STAY + k * CYCLE;
        // Both stays start from the same random state, so the village's wandering monsters make
        // the same objects in each and the counts differ only by what the map left.
        s.call(b, [] {
            hxd::Math::seedRandom(11);
            travel("FirstVillage", 1, "start");
        });
        s.call(b + 100, [] { travel("WorldMap", 1, "start"); });
    }
    auto r = play::play(s);
    auto& w = r.watches["life"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    for (int f = 1; f < STAY; f++) ASSERT_EQ(w[size_t(f)], "2d 15 25") << "frame " << f;
    EXPECT_EQ(w[size_t(STAY + 50)], "- FirstVillage");
    EXPECT_EQ(w[size_t(STAY + 150)], "2d 15 25");
    // The least counts over the last 30 frames of each stay in the village.
    auto settled = [&](int end, long& o, long& e) {
        o = e = -1;
        for (int f = end - 30; f < end; f++) {
            long a = 0, b = 0;
            if (std::sscanf(r.watches["objects"][size_t(f)].c_str(), "%ld %ld", &a, &b) != 2) return;
            if (o < 0 || a < o) o = a;
            if (e < 0 || b < e) e = b;
        }
    };
    long o1, e1, o2, e2;
    settled(STAY + 100, o1, e1);
    settled(STAY + CYCLE + 100, o2, e2);
    std::printf("in the village: %ld objects, %ld entities; the second time %ld, %ld\n", o1, e1, o2, e2);
    EXPECT_GT(o1, 0);
    EXPECT_LE(o2, o1);
    EXPECT_LE(e2, e1);
}

// From the chapter of the keys (present, second act): near the crater the smoke rises and the
// floating rocks bob.
TEST(PlayTestWorldMap, BetweenTheActsTheCraterSmokesAndTheRocksFloat) {
    Scenario s;
    s.frames(240).screen(480, 270).atChapter(Step::Keys).watch("crater", crater).watch("life", life);
    s.call(3, [] {
        Game::inst->hero->sprite->set_x(40.5);
        Game::inst->hero->sprite->set_y(39.5);
    });
    s.screenshot(200, "crater");
    auto r = play::play(s);
    auto& w = r.watches["crater"];
    ASSERT_EQ(w.size(), 240u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_EQ(r.watches["life"][100], "2d 15 25");
    size_t parts = 0;
    double top = 0, ys0 = 0, ys1 = 0;
    int rocks = 0;
    ASSERT_EQ(std::sscanf(w[200].c_str(), "%zu %lf %d %lf", &parts, &top, &rocks, &ys1), 4) << w[200];
    EXPECT_GT(parts, 20u) << w[200];
    EXPECT_LT(top, -5) << "the smoke rises: " << w[200];
    EXPECT_EQ(rocks, 6) << w[200];
    ASSERT_EQ(std::sscanf(w[100].c_str(), "%*u %*f %*d %lf", &ys0), 1) << w[100];
    EXPECT_NE(ys0, ys1) << "the rocks bob";
}

// From the third act the future's world map of models loads, keeps 20 cloud groups and 50 birds,
// and plays 600 frames without a reported error (on the small screen; the README's picture is
// TheFutureMapAsTheReadmeShowsIt's).
TEST(PlayTestWorldMap, FromTheThirdActTheFutureMapLoadsAndPlays) {
    Scenario s;
    s.frames(600).screen(480, 270).atChapter(Step::Act3).watch("life", life).screenshot(60, "futur");
    auto r = play::play(s);
    auto& w = r.watches["life"];
    ASSERT_EQ(w.size(), 600u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_EQ(w[10], "3d 20 50");
    EXPECT_EQ(w[599], "3d 20 50");
}

// Put on the future map's sea (its corner, outside the island's wall), the hero boards the boat:
// its model rides under him and he plays his own boat animation, so no missing animation's name
// is drawn over him; back on the land he walks again without the boat.
TEST(PlayTestWorldMap, OnTheFutureSeaTheHeroSailsWithNoMissingAnimationLabel) {
    auto boat = [] {
        Game* g = Game::inst.get();
        auto* h = g ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
        auto* s = h ? dynamic_cast<Sprite3d*>(h->sprite.get()) : nullptr;
        if (!s || !s->obj) return std::string("-");
        auto* cur = s->obj->currentAnimation.get();
        bool label = s->animText && s->animText->parent;
        return std::string(h->onBoat ? "boat " : "foot ") + (h->boat ? "model " : "none ") + (label ? "label " : "clear ") +
               (cur ? cur->name.utf8() : "");
    };
    auto place = [](double x, double y) {
        return [x, y] {
            Game* g = Game::inst.get();
            g->hero->sprite->set_x(x);
            g->hero->sprite->set_y(y);
        };
    };
    Scenario s;
    s.frames(160).screen(480, 270).atChapter(Step::Act3).watch("boat", boat).call(30, place(1.5, 1.5)).screenshot(80, "sea").call(100, place(20.5, 15.5));
    auto r = play::play(s);
    auto& w = r.watches["boat"];
    ASSERT_EQ(w.size(), 160u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_EQ(w[20].substr(0, 16), "foot none clear ") << w[20];
    for (int f : {40, 60, 99}) EXPECT_EQ(w[size_t(f)], "boat model clear move_boat") << "frame " << f;
    EXPECT_EQ(w[150].substr(0, 16), "foot none clear ") << w[150];
}

// The future's map a second after it loads, on half the desktop's size each way: the README's
// picture of the world map.
TEST(PlayTestWorldMap, TheFutureMapAsTheReadmeShowsIt) {
    Scenario s;
    s.frames(61).halfScreen().atChapter(Step::Act3).watch("life", life).screenshot(60, "futur");
    auto r = play::play(s);
    ASSERT_EQ(r.watches["life"].size(), 61u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_EQ(r.watches["life"][60], "3d 20 50");
    ASSERT_EQ(r.pictures.size(), 1u);
    // The sky over the horizon, the grass of the land below it.
    const auto& p = r.pictures[0];
    auto sky = [](int red, int green, int blue) { return blue > red + 20 && blue >= green; };
    auto grass = [](int red, int green, int blue) { return green > red + 20 && green > blue + 20; };
    EXPECT_GT(p.share(p.width / 3, 0, p.width, p.height / 5, sky), 0.5) << "the sky";
    EXPECT_GT(p.share(0, p.height * 5 / 9, p.width, p.height, grass), 0.6) << "the land";
}

// The present's map by the capital (the chapter of the keys) a second after it loads, on half the
// desktop's size each way: the README's picture of the world map in 2D. Its meadows fill the land
// below the clouds, and the hero stands by the capital.
TEST(PlayTestWorldMap, ThePresentMapAsTheReadmeShowsIt) {
    Scenario s;
    s.frames(61).halfScreen().atChapter(Step::Keys).watch("life", life).screenshot(60, "present");
    auto r = play::play(s);
    ASSERT_EQ(r.watches["life"].size(), 61u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_EQ(r.watches["life"][60], "2d 15 25");
    ASSERT_EQ(r.pictures.size(), 1u);
    const auto& p = r.pictures[0];
    auto grass = [](int red, int green, int blue) { return green > red + 20 && green > blue + 20; };
    EXPECT_GT(p.share(0, 0, p.width, p.height, grass), 0.4) << "the meadows";
}

}  // namespace worldmap_play_test

namespace worldmap_play_test {

namespace {

// "<x> <y> foot|boat <boat model shown>": the hero on the future map.
std::string sailWatch() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
    if (!h || !g->level || g->level->id() != rt::String("WorldMap")) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.2f %s %s", h->sprite->x, h->sprite->y, h->onBoat ? "boat" : "foot",
                  h->boat && h->boat->obj && h->boat->obj->parent ? "shown" : "none");
    return b;
}

// The clouds drift over the map at random, and the hero stands in the middle of every picture:
// both hidden for a picture of the ground and its marks.
void groundAlone() {
    for (auto& e : Game::inst->entities)
        if (dynamic_cast<map::Cloud3d*>(e.get())) e->sprite->set_visible(false);
    Game::inst->hero->sprite->set_visible(false);
}

// The share of a picture's middle (the hero's surroundings, the HUD's corners left out) that is
// neither the land's grass or road nor the sky or the sea: what a place's mark adds to the empty
// land.
double markShare(const play::Report::Picture& p) {
    auto plain = [](int r, int g, int b) {
        bool grass = g > r + 15 && g > b + 15;
        bool road = r > g && g > b && r - b > 40 && r < 190;
        bool sky = b > 200 && g > 170 && b > r + 20;
        bool sea = b > r + 40 && b > g + 40;
        return grass || road || sky || sea;
    };
    return 1 - p.share(p.width / 5, p.height / 5, p.width * 4 / 5, p.height * 4 / 5, plain);
}

}  // namespace

// The future's map as a player finds it: by each place the roads lead to (the capital's gate, the
// catacombs' stair, the laboratory's exit, the weapon hearth's gate, the craft's pad) a mark
// stands out of the grass (seen with the clouds and the hero hidden); and walked down the road's
// south end over the jetty, the hero boards the boat on a sea drawn as water, the boat's model
// under him.
TEST(PlayTestWorldMap, TheFutureMapShowsItsPlacesItsSeaAndItsBoat) {
    struct Place {
        const char* name;
        double x, y;
    };
    // Beside each place, off its trigger's cells (walked onto, they lead in).
    const Place places[] = {{"capital", 10.5, 16.5}, {"catacombs", 7.5, 18.5}, {"laboratory", 17.5, 16.5},
                            {"hearth", 20.5, 7.5}, {"pad", 34.5, 17.5}};
    constexpr int EACH = 20, WALK = 90;
    const int places0 = 30, walk0 = places0 + EACH * int(std::size(places)) + 10, frames = walk0 + WALK + 2;
    Scenario s;
    s.frames(frames).screen(480, 270).atChapter(Step::Act3).watch("hero", sailWatch);
    for (size_t i = 0; i < std::size(places); i++) {
        int at = places0 + EACH * int(i);
        Place p = places[i];
        s.call(at, [p] { play::placeHero(p.x, p.y, 1); });
        s.call(at + EACH - 4, groundAlone);
        s.screenshot(at + EACH - 2, p.name);
    }
    s.call(walk0 - 5, [] {
        play::placeHero(20.5, 25.3, 1);
        Game::inst->hero->sprite->set_visible(true);
    });
    s.keyDown(walk0, SDLK_DOWN).keyUp(walk0 + WALK - 1, SDLK_DOWN);
    s.screenshot(walk0 + WALK - 2, "sea");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(frames)) << r.text();
    ASSERT_EQ(r.pictures.size(), std::size(places) + 1) << r.text();
    for (size_t i = 0; i < std::size(places); i++) {
        double m = markShare(r.pictures[i]);
        std::printf("%s: mark share %.3f\n", places[i].name, m);
        EXPECT_GT(m, 0.1) << places[i].name << ": nothing marks the place";
    }
    // On the sea past the jetty, in the boat.
    std::string end = w[size_t(walk0 + WALK - 2)];
    double x, y;
    char on[8], boat[8];
    ASSERT_EQ(std::sscanf(end.c_str(), "%lf %lf %7s %7s", &x, &y, on, boat), 4) << end;
    EXPECT_GT(y, 27.5) << end;
    EXPECT_EQ(std::string(on) + " " + boat, "boat shown") << end;
    // The sea round him is water: blue, not the land's green.
    const auto& p = r.pictures.back();
    auto water = [](int red, int green, int blue) { return blue > red + 30 && blue > green; };
    auto grass = [](int red, int green, int blue) { return green > red + 15 && green > blue + 15; };
    double sea = p.share(0, p.height / 2, p.width, p.height, water), land = p.share(0, p.height / 2, p.width, p.height, grass);
    std::printf("sea: water %.3f grass %.3f\n", sea, land);
    EXPECT_GT(sea, 0.4) << "the sea under the hero";
    EXPECT_GT(sea, 2 * land) << "the sea under the hero";
}

}  // namespace worldmap_play_test

