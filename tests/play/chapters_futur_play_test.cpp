// Play-tests of the story's futur chapters, one step to the next: each step's ready-made state is
// loaded through the title, the player does by keys what the step's level asks, and the game's
// record must then hold what the next step's ready-made state gives (`chapters::shortOf`).
//   Futur     the Foreland: the prophet's potion, then the stairs down to the Catacombs;
//   Catacombs Vadid at the back of the vault takes the seal's power; the world map's ship;
//             the capital's gate on the west road;
//   FCapital  Smug's man sells the belt and the boots, the girl's deal gives the library's key,
//             the library's door;
//   Library   the prophet tells his name and sends the hero to the wind valley;
//   WClimb    the 3D climb to the sky road, where the flight begins;
//   Shoot     the flight: the waves and the boss, then the pyramid;
//   SF        the versus match with the prophet, his welcome, the time stone and the boat to the
//             magi's island.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "ent/sf/Fighter.h"
#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/StreetFighter.h"
#include "map/Level.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace chapters_futur_play_test {

using play::Scenario;

namespace {

constexpr int BASE = 5;
constexpr int PLAY = BASE + chapters::TURN;  // the level shown, the player's keys may start

Scenario& press(Scenario& s, int frame, int32_t sym) { return s.keyDown(frame, sym).keyUp(frame + 2, sym); }
Scenario& hold(Scenario& s, int from, int to, int32_t sym) { return s.keyDown(from, sym).keyUp(to, sym); }
// Confirm pressed every `every` frames: talks, and reads the lines said (a press shows a page
// whole, the next closes it).
Scenario& confirms(Scenario& s, int from, int to, int every = 12) {
    for (int f = from; f < to; f += every) press(s, f, SDLK_g);
    return s;
}

// The hero's place, for the reports of failed runs.
std::string heroWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite || !g->level) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%s %.2f %.2f %.2f", g->level->id().utf8().c_str(), g->hero->sprite->x, g->hero->sprite->y,
                  g->hero->sprite->get_z());
    return b;
}

// A case's run: the chapter loaded through the title, the watches of the next step's record, the
// level and the hero.
Scenario chapterRun(Step step, Step next, int frames) {
    Scenario s;
    s.frames(frames).screen(480, 270).watch("short", [next] { return chapters::shortOf(next); });
    s.watch("level", chapters::levelWatch).watch("hero", heroWatch);
    chapters::loadThroughTitle(s, BASE, [step] { chapters::writeChapter(step); });
    return s;
}

// The first frame whose watch reads `value` (-1: none).
int firstAt(const std::vector<std::string>& w, const std::string& value) {
    for (size_t f = 0; f < w.size(); f++)
        if (w[f] == value) return int(f);
    return -1;
}

void expectReached(const play::Report& r, int frames, const char* level) {
    auto& shortW = r.watches.at("short");
    ASSERT_EQ(shortW.size(), size_t(frames)) << r.text();
    EXPECT_EQ(shortW.back(), "") << r.watches.at("hero").back();
    if (shortW.back() != "" || getenv("QV_TRACE"))
        for (size_t f = 0; f < shortW.size(); f += 20)
            std::printf("%zu: %s | %s\n", f, r.watches.at("hero")[f].c_str(), shortW[f].c_str());
    EXPECT_EQ(r.watches.at("level").back(), level);
    std::printf("reached %s at frame %d\n", level, firstAt(shortW, ""));
}

}  // namespace

// The Foreland of the futur, from its west anchor (1, 4): down past the statue to the prophet by
// the pond (6, 10), who gives a green potion; then round him and down the ramp of the stairs at
// the west edge (1, 10), which lead into the Catacombs.
TEST(PlayTestAdventureChapters, Futur) {
    const int frames = PLAY + 780;
    Scenario s = chapterRun(Step::Futur, Step::Catacombs, frames);
    int t = PLAY;
    hold(s, t, t + 60, SDLK_RIGHT);
    hold(s, t + 62, t + 140, SDLK_DOWN);
    hold(s, t + 142, t + 146, SDLK_LEFT);
    confirms(s, t + 150, t + 330);
    // The potion's pop-up goes by itself; then west below the pit, and up into the stairs.
    hold(s, t + 620, t + 655, SDLK_LEFT);
    hold(s, t + 657, t + 668, SDLK_UP);
    hold(s, t + 670, t + 740, SDLK_LEFT);
    auto r = play::run(s);
    expectReached(r, frames, "Catacombs 2");
}

// The Catacombs: up the aisle between the pillars to Vadid at the back (10, 2), who takes the
// seal's power (his power rises to 1) and hears the north bridge's rock split; out on the world
// map, the smugglers' ship is seen from the west road, whose gate leads into the capital.
TEST(PlayTestAdventureChapters, Catacombs) {
    const int frames = PLAY + 900;
    Scenario s = chapterRun(Step::Catacombs, Step::FCapital, frames);
    int t = PLAY;
    hold(s, t, t + 120, SDLK_UP);
    confirms(s, t + 125, t + 600);
    hold(s, t + 620, t + 800, SDLK_RIGHT);
    confirms(s, t + 660, t + 800, 20);
    auto r = play::run(s);
    expectReached(r, frames, "Capital 2");
}

// The capital of the futur: Smug's man (7, 10) sells the belt and the boots (each equipped as it
// comes), the girl (13, 10) makes her deal and lends the library's key, and the library's door in
// the square's west wall (0, 6) opens to it.
TEST(PlayTestAdventureChapters, FCapital) {
    const int frames = PLAY + 1500;
    Scenario s = chapterRun(Step::FCapital, Step::Library, frames);
    int t = PLAY;
    hold(s, t, t + 20, SDLK_LEFT);
    confirms(s, t + 25, t + 60);
    // The shop: buy, the belt, its question read, yes; after its pop-up, the boots likewise.
    press(s, t + 70, SDLK_RETURN);
    press(s, t + 74, SDLK_RETURN);
    press(s, t + 78, SDLK_RETURN);
    press(s, t + 82, SDLK_RETURN);
    press(s, t + 100, SDLK_RETURN);
    press(s, t + 440, SDLK_DOWN);
    press(s, t + 444, SDLK_RETURN);
    press(s, t + 448, SDLK_RETURN);
    press(s, t + 452, SDLK_RETURN);
    press(s, t + 470, SDLK_RETURN);
    press(s, t + 810, SDLK_BACKSPACE);
    press(s, t + 816, SDLK_BACKSPACE);
    hold(s, t + 830, t + 900, SDLK_RIGHT);
    confirms(s, t + 905, t + 1150);
    hold(s, t + 1160, t + 1220, SDLK_UP);
    hold(s, t + 1222, t + 1400, SDLK_LEFT);
    auto r = play::run(s);
    expectReached(r, frames, "Library 2");
}

// The library: up the aisle between the shelves to the prophet (8, 2), who tells his name and
// sends the hero up the wind valley.
TEST(PlayTestAdventureChapters, Library) {
    const int frames = PLAY + 500;
    Scenario s = chapterRun(Step::Library, Step::WClimb, frames);
    int t = PLAY;
    hold(s, t, t + 90, SDLK_UP);
    confirms(s, t + 95, t + 450);
    auto r = play::run(s);
    expectReached(r, frames, "WindvalleyClimb 2");
}

// The wind valley's climb in 3D: east over the ledge, the pit and the steps, to the sky road at
// the east end (77, 18), where the flying machine takes off into the shoot-em-up.
TEST(PlayTestAdventureChapters, WClimb) {
    const int frames = PLAY + 900;
    Scenario s = chapterRun(Step::WClimb, Step::Shoot, frames);
    int t = PLAY;
    hold(s, t, t + 800, SDLK_RIGHT);
    for (int f = t + 20; f < t + 800; f += 40) hold(s, f, f + 15, SDLK_g);
    confirms(s, t + 800, t + 880, 20);
    auto r = play::run(s);
    expectReached(r, frames, "Shooter 2");
}

// The flight is a long journey: the pilot keeps under the lowest monster, firing, and (as the
// shoot-em-up's own play-test does) the craft is made unhurt, so the case is about the level's
// course: the waves, the boss, and the landing at the pyramid.
TEST(PlayTestAdventureChapters, Shoot) {
    const int frames = PLAY + 1250;
    Scenario s = chapterRun(Step::Shoot, Step::SF, frames);
    s.call(PLAY, [] { GameProps::Props->set("godMode", true); });
    struct Pilot {
        bool left = false, right = false, fire = false;
    };
    auto pilot = std::make_shared<Pilot>();
    auto key = [](bool& held, bool want, int32_t sym) {
        if (held == want) return;
        held = want;
        SDL_Event e{};
        e.type = want ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = want ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        SDL_PushEvent(&e);
    };
    for (int f = PLAY + 5; f < frames; f++)
        s.call(f, [pilot, key] {
            Game* g = Game::inst.get();
            auto* h = g ? dynamic_cast<ent::s::Hero*>(g->hero.get()) : nullptr;
            if (!h || h->isDead()) {
                key(pilot->left, false, SDLK_LEFT), key(pilot->right, false, SDLK_RIGHT), key(pilot->fire, false, SDLK_f);
                return;
            }
            ent::s::Mob* aim = nullptr;
            for (auto& e : g->fighters)
                if (auto* m = dynamic_cast<ent::s::Mob*>(e.get()); m && !m->isRemoved() && m->canBeHit())
                    if (!aim || m->isBoss() || (!aim->isBoss() && m->sprite->y > aim->sprite->y)) aim = m;
            double dx = aim ? aim->sprite->x - h->sprite->x : 0;
            key(pilot->left, dx < -0.3, SDLK_LEFT);
            key(pilot->right, dx > 0.3, SDLK_RIGHT);
            key(pilot->fire, true, SDLK_f);
        });
    auto r = play::run(s);
    expectReached(r, frames, "Pyramid 2");
}

// The pyramid: the prophet's versus match (the case starts in its second phase, and each round
// the opponent's life is brought low once he stands, as the versus play-test does: the fight
// itself is that test's), then back west along the hall: the prophet's welcome, the time stone
// on the altar by the landing, and the big boat to the magi's island. The island is the next
// range's level: until it exists the boat's level change fails and the case waits on it.
TEST(PlayTestAdventureChapters, SF) {
    const int frames = PLAY + 1800;
    Scenario s = chapterRun(Step::SF, Step::MagiIsland, frames);
    int t = PLAY;
    s.call(t, [] { Game::inst->logic->setFlag(rt::String("phase2")); });
    hold(s, t + 10, t + 40, SDLK_RIGHT);
    confirms(s, t + 50, t + 110, 15);
    press(s, t + 160, SDLK_ESCAPE);
    // The player at the keys during the match: at the opponent, punching.
    struct Bot {
        bool left = false, right = false, attack = false;
        int counter = 0;
    };
    auto bot = std::make_shared<Bot>();
    auto key = [](bool& held, bool want, int32_t sym) {
        if (held == want) return;
        held = want;
        SDL_Event e{};
        e.type = want ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = want ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        SDL_PushEvent(&e);
    };
    const int matchEnd = t + 1400;
    for (int f = t + 190; f < matchEnd; f++)
        s.call(f, [bot, key] {
            logic::StreetFighter* m = nullptr;
            if (Game::inst && Game::inst->ui)
                for (auto& w : Game::inst->ui->windows)
                    if (auto* sf = dynamic_cast<logic::StreetFighter*>(w.get())) m = sf;
            if (!m || !m->hero || !m->mob || m->isKO) {
                key(bot->left, false, SDLK_LEFT), key(bot->right, false, SDLK_RIGHT), key(bot->attack, false, SDLK_f);
                return;
            }
            if (m->mob->state == ent::sf::State::Stand && m->mob->life > 1) m->mob->life = 1;
            double d = m->mob->sprite->x - m->hero->sprite->x;
            bool near = std::abs(d) <= 1.15;
            key(bot->right, !near && d > 0, SDLK_RIGHT);
            key(bot->left, !near && d < 0, SDLK_LEFT);
            key(bot->attack, near && bot->counter++ % 12 < 3, SDLK_f);
        });
    hold(s, matchEnd + 10, matchEnd + 200, SDLK_LEFT);
    confirms(s, matchEnd + 60, matchEnd + 380, 15);
    auto r = play::run(s);
    expectReached(r, frames, "MagiIsland 2");
}

}  // namespace chapters_futur_play_test
