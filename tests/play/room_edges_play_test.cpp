// Play-test of the small rooms' edges on the small screen: each top-down room smaller than the view
// is grown with woods or walls on its east and south sides (the hero's house all round), and the
// guards' jail stops its view at its rooms' sides, so that no picture shows the level's background
// past the map. The hero is put in the room's south-east corner (the view follows him as far as it
// goes), or by the jail's wing west wall, and the picture's four edges are read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "map/Level.h"
#include "play/harness.h"

namespace room_edges_play_test {

using play::Scenario;

namespace {

struct Room {
    const char* level;
    int time;
    const char* anchor;
    double x, y;          // where the hero is put: the room's south-east corner
    uint32_t background;  // the level's background colour, 0xRRGGBBAA
};

const Room ROOMS[] = {
    {"Capital", 1, "start", 20.5, 12.5, 0x708090FF},
    {"ClockTower", 1, "start", 14.5, 8.5, 0x405030FF},
    {"FirstVillageInterior", 1, "start", 19.5, 11.5, 0x201410FF},
    {"Forest", 1, "village", 20.5, 10.5, 0x2E5A2AFF},
    {"Labo", 1, "start", 18.5, 12.5, 0x101018FF},
    // (The antik's laboratory is grown likewise; its blinking lights darken its walls to its
    // background's colour, so its picture cannot tell them apart.)
    {"LaboEntrance", 1, "start", 24.5, 18.5, 0x202028FF},
    {"Mine", 1, "start", 38.5, 12.5, 0x302820FF},
    {"Quarry", 1, "start", 22.5, 12.5, 0x504030FF},
    {"SporeHollow", 1, "start", 20.5, 14.5, 0x202818FF},
    {"Workings", 1, "start", 18.5, 11.5, 0x403828FF},
    {"HeroYard", 3, "start", 12.5, 8.5, 0x3C7A30FF},
    {"MagiMachinesInterior", 3, "entrance", 10.5, 7.5, 0x100808FF},
    {"WorldMap", 0, "island", 22.5, 14.5, 0x4C7A3CFF},
    {"WorldMap", 3, "workshop", 22.5, 14.5, 0x4C8A3CFF},
    // The jail's cells (the hero in their south-east corner) and its guards' wing by its west wall.
    {"Jail", 0, "start", 14.5, 8.5, 0x181818FF},
    {"Jail", 0, "wing", 129.5, 24.5, 0x181818FF},
};
constexpr int STAY = 40;

// Whether a pixel is the background colour, within the rounding of its drawing.
bool isBackground(uint32_t px, uint32_t bg) {
    for (int shift : {24, 16, 8})
        if (std::abs(int((px >> shift) & 0xFF) - int((bg >> shift) & 0xFF)) > 2) return false;
    return true;
}

std::string where() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->state) return "-";
    return g->level->id().utf8() + " " + std::to_string(g->state->currentTime.value_or(-1));
}

}  // namespace

TEST(PlayTestRoomEdges, NoRoomShowsTheBackgroundPastItsMap) {
    const int n = int(std::size(ROOMS)), frames = 10 + n * STAY;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", where);
    for (int k = 0; k < n; k++) {
        const Room* room = &ROOMS[k];
        int f = 10 + k * STAY;
        s.call(f, [room] {
            Game& g = *Game::inst;
            g.state->currentLevel = rt::String(room->level);
            g.state->currentTime = room->time;
            g.state->startAnchor = rt::String(room->anchor);
            g.changeLevel();
        });
        s.call(f + 5, [room] { play::placeHero(room->x, room->y, 9); });
        s.screenshot(f + STAY - 2, std::string(room->level) + std::to_string(room->time) + room->anchor);
    }
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), size_t(n)) << r.text();
    for (int k = 0; k < n; k++) {
        const Room& room = ROOMS[k];
        const auto& p = r.pictures[size_t(k)];
        EXPECT_EQ(r.watches["level"][size_t(p.frame)], std::string(room.level) + " " + std::to_string(room.time));
        int past = 0;
        auto bg = [&](int x, int y) { return int(isBackground(p.at(x, y), room.background)); };
        for (int y = 0; y < p.height; y++) past += bg(0, y) + bg(p.width - 1, y);
        for (int x = 0; x < p.width; x++) past += bg(x, 0) + bg(x, p.height - 1);
        EXPECT_EQ(past, 0) << p.label << ": pixels of the background on the picture's edges";
    }
}

}  // namespace room_edges_play_test
