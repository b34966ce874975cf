// Play-test of the marks of the present world map's places, from chapter Keys (the hero on the
// capital's road) at the player's 1280 x 720: the hero is put beside each place the map leads into
// (its Goto triggers) and the picture shows the place's doorway, its pale stone arch, where the
// trigger lies and none around it, clear of the panels in the screen's top left corner. The
// pirates' door does not show before it leads in; walked onto by the keys, their flag by the
// capital's road opens it, and then it shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "map/fx/Scene.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "play/harness.h"

namespace worldmap_marks_play_test {

using play::Scenario;

namespace {

constexpr int SLOTS = 3;  // the places the case visits, at most
constexpr int STAY = 50;

Game* game() { return Game::inst.get(); }

// The k-th trigger that leads into a place (Goto, Goto2), or the pirates' door (k = -1).
map::Trigger* place(int k) {
    Game* g = game();
    if (!g || !g->level || g->level->id() != rt::String("WorldMap")) return nullptr;
    int n = 0;
    for (auto& t : g->level->triggers) {
        if (k < 0 && t->is(Action::Custom) && t->param(0).toString() == rt::String("pirate")) return t.get();
        if (k >= 0 && (t->is(Action::Goto) || t->is(Action::Goto2)) && n++ == k) return t.get();
    }
    return nullptr;
}

// Beside the place, south-east of it, so that his figure leaves its mark in the open.
void besidePlace(int k) {
    if (auto* t = place(k)) play::placeHero(t->x + t->width + 0.5, t->y + t->height + 0.9, 9);
}

// "<root x> <root y> <root scale> <zoom> <cell> | <trigger x y w h> ... | <pirate x y w h>": how the
// level's cells lie on the screen, and the places.
std::string geometry() {
    Game* g = game();
    if (!g || !g->level || !g->level->root2d || !g->sfx) return "-";
    auto& r = *g->level->root2d;
    std::ostringstream o;
    o << r.x << ' ' << r.y << ' ' << r.scaleX << ' ' << g->sfx->get_zoom() << ' ' << g->level->cellSize << " |";
    for (int k = 0; k <= SLOTS; k++)
        if (auto* t = place(k)) o << ' ' << t->x << ' ' << t->y << ' ' << t->width << ' ' << t->height;
    o << " |";
    if (auto* t = place(-1)) o << ' ' << t->x << ' ' << t->y << ' ' << t->width << ' ' << t->height;
    return o.str();
}

struct Rect {
    int x, y, w, h;  // cells
};
struct Geometry {
    double rx = 0, ry = 0, scale = 1;
    int zoom = 1, cell = 16;
    std::vector<Rect> places;
    std::vector<Rect> pirate;
};
Geometry parse(const std::string& s) {
    Geometry g;
    std::istringstream in(s);
    in >> g.rx >> g.ry >> g.scale >> g.zoom >> g.cell;
    std::string bar;
    in >> bar;
    auto rects = [&](std::vector<Rect>& out) {
        std::string w;
        while (in >> w && w != "|") {
            Rect r{};
            r.x = std::stoi(w);
            in >> r.y >> r.w >> r.h;
            out.push_back(r);
        }
    };
    rects(g.places);
    rects(g.pirate);
    return g;
}

// The arch's pale stone, as the world map shows it.
bool pale(uint32_t c) {
    int r = c >> 24, gr = (c >> 16) & 255, b = (c >> 8) & 255;
    return r > 215 && gr > 205 && b > 185;
}

// The pale pixels of the picture within the cells, and within the ring of cells around them.
struct Count {
    int inside = 0, around = 0, per = 0;  // `per`: the pixels of one cell
};
Count pales(const play::Report::Picture& p, const Geometry& g, const Rect& r) {
    double k = g.scale * g.zoom, c = g.cell * k;
    auto sx = [&](double cx) { return int(cx * c + g.rx * g.zoom); };
    auto sy = [&](double cy) { return int(cy * c + g.ry * g.zoom); };
    Count n;
    n.per = int(c * c);
    for (int y = std::max(0, sy(r.y - 1)); y < std::min(p.height, sy(r.y + r.h + 1)); y++)
        for (int x = std::max(0, sx(r.x - 1)); x < std::min(p.width, sx(r.x + r.w + 1)); x++) {
            if (!pale(p.at(x, y))) continue;
            bool in = x >= sx(r.x) && x < sx(r.x + r.w) && y >= sy(r.y) && y < sy(r.y + r.h);
            (in ? n.inside : n.around)++;
        }
    return n;
}

}  // namespace

TEST(PlayTestWorldMapMarks, EveryPlaceShowsItsDoorwayAndThePiratesOnlyOnceItLeadsIn) {
    const int shut = 10, places = shut + STAY, flag = places + SLOTS * STAY, open = flag + 260, frames = open + STAY;
    Scenario s;
    s.frames(frames).screen(1280, 720).atChapter(Step::Keys).watch("geometry", geometry);
    s.watch("pirates", [] {
        Game* g = game();
        return std::string(g && g->logic && g->logic->hasFlag(rt::String("WorldMap.openPirate")) ? "open" : "shut");
    });
    // The pirates' door before their flag is found.
    s.call(shut, [] { besidePlace(-1); }).screenshot(shut + STAY - 2, "pirates-shut");
    for (int k = 0; k < SLOTS; k++) s.call(places + k * STAY, [k] { besidePlace(k); }).screenshot(places + (k + 1) * STAY - 2, "place" + std::to_string(k));
    // Back on the capital's road, east by the keys onto the flag; confirm through what it says.
    s.call(flag, [] { play::placeHero(20.5, 40.9, 6); });
    auto keys = std::make_shared<play::HeldKeys>();
    auto beat = std::make_shared<int>(0);
    for (int f = flag + 5; f < open; f++)
        s.call(f, [keys, beat] {
            Game* g = game();
            if (!g || !g->hero || !g->heroApi) return;
            bool locked = g->heroApi->isLocked();
            keys->holdDir(!locked && g->hero->sprite->x < 22.6 ? play::HeldKeys::RIGHT : play::HeldKeys::NONE);
            play::holdKey(keys->act, locked && (*beat)++ % 12 < 2, SDLK_g);
        });
    s.call(open, [] { besidePlace(-1); }).screenshot(open + STAY - 2, "pirates-open");
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), size_t(SLOTS + 2)) << r.text();
    auto& geo = r.watches["geometry"];
    auto at = [&](const play::Report::Picture& p) { return parse(geo[size_t(p.frame)]); };

    // Every place: its doorway's pale stone where it lies, a tenth of its cells at least, and next
    // to none in the cells around it.
    Geometry g0 = at(r.pictures[1]);
    ASSERT_GE(g0.places.size(), 2u) << geo[size_t(r.pictures[1].frame)];
    ASSERT_LE(g0.places.size(), size_t(SLOTS)) << "more places than the case visits";
    for (size_t k = 0; k < g0.places.size(); k++) {
        const auto& p = r.pictures[1 + k];
        Geometry g = at(p);
        const Rect& pl = g.places[k];
        Count n = pales(p, g, pl);
        EXPECT_GE(n.inside, n.per * pl.w * pl.h / 10) << p.label << " at " << pl.x << "," << pl.y << ": no doorway to see";
        EXPECT_LE(n.around, n.per / 20) << p.label << " at " << pl.x << "," << pl.y << ": the ground around it reads as a doorway";
    }
    // The pirates' door: grass before their flag, a doorway after.
    EXPECT_EQ(r.watches["pirates"][size_t(r.pictures[0].frame)], "shut");
    EXPECT_EQ(r.watches["pirates"][size_t(r.pictures.back().frame)], "open");
    Geometry gs = at(r.pictures[0]), go = at(r.pictures.back());
    ASSERT_EQ(gs.pirate.size(), 1u);
    ASSERT_EQ(go.pirate.size(), 1u);
    Count shutN = pales(r.pictures[0], gs, gs.pirate[0]), openN = pales(r.pictures.back(), go, go.pirate[0]);
    EXPECT_LE(shutN.inside, shutN.per / 20) << "the pirates' door shows before it leads in";
    EXPECT_GE(openN.inside, openN.per / 10) << "the pirates' door does not show once their flag is found";
}

}  // namespace worldmap_marks_play_test
