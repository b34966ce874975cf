// Play-test of the texts a player meets in the first village: walked by the keys over and up to
// each of its objects (the checkpoint's crystal, the chest, Lina, the old stone), every text the
// screen shows is read; a text the language lacks shows as "NULL?".
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/walk_arrow.h"
#include "ui/UI.h"

namespace village_texts_play_test {

using play::Scenario;
using Dir = play::HeldKeys::Dir;

namespace {

Game* game() { return Game::inst.get(); }

// Every visible text under a node, joined by " | ".
void texts(const h2d::Sprite* s, std::string& out) {
    if (!s || !s->visible) return;
    if (auto* t = dynamic_cast<const h2d::Text*>(s); t && t->text.length() > 0) out += t->text.utf8() + " | ";
    for (auto& c : s->children) texts(c.get(), out);
}

std::string screenTexts() {
    Game* g = game();
    std::string out;
    if (g && g->ui && g->ui->s2d) texts(g->ui->s2d.get(), out);
    return out;
}

// A stop of the walk: a place (x first), then, with a direction, the action key pressed towards
// it until a window holds the hero.
struct Stop {
    double x, y;
    Dir face;
};

struct Walker {
    std::vector<Stop> stops;
    size_t at = 0;
    int t = 0, pressed = 0;
    play::HeldKeys keys;
    bool done() const { return at >= stops.size(); }

    void operator()() {
        t++;
        Game* g = game();
        if (!g || !g->hero || !g->heroApi) return keys.holdDir(Dir::NONE);
        if (g->heroApi->isLocked()) {
            // A line or a tip holds the hero: read on.
            keys.holdDir(Dir::NONE);
            if (pressed > 0) pressed = -1;  // the stop's window came
            return play::holdKey(keys.act, t % 10 < 3, SDLK_g);
        }
        play::holdKey(keys.act, false, SDLK_g);
        if (done()) return keys.holdDir(Dir::NONE);
        const Stop& s = stops[at];
        if (pressed < 0 || pressed > 120) {
            pressed = 0;
            at++;
            return keys.holdDir(Dir::NONE);
        }
        if (pressed > 0) {
            pressed++;
            keys.holdDir(pressed % 16 < 3 ? s.face : Dir::NONE);
            return play::holdKey(keys.act, pressed % 16 >= 6 && pressed % 16 < 9, SDLK_g);
        }
        Dir d = walk_arrow::towards(s.x - g->hero->sprite->x, s.y - g->hero->sprite->y, false, 0.15);
        keys.holdDir(d);
        if (d == Dir::NONE) {
            if (s.face == Dir::NONE) at++;
            else pressed = 1;
        }
    }
};

}  // namespace

// From the first village's start: up to the road, east over the checkpoint's crystal (its save
// tip), then the chest west of it, Lina north of the road and the old stone by the square.
TEST(PlayTestVillageTexts, EveryTextOfTheFirstVillagesObjectsIsInTheLanguage) {
    auto walker = std::make_shared<Walker>();
    walker->stops = {{9.5, 6.5, Dir::NONE}, {17.3, 6.5, Dir::NONE}, {14.5, 6.5, Dir::NONE},
                     {8.5, 6.5, Dir::LEFT}, {6.5, 5.5, Dir::UP}, {14.5, 4.5, Dir::UP}};
    const int frames = 1500;
    Scenario s;
    s.frames(frames).screen(480, 270).atChapter(Step::Village).watch("texts", screenTexts);
    s.watch("walk", [walker] { return std::to_string(walker->at); });
    for (int f = 5; f < frames; f++) s.call(f, [walker] { (*walker)(); });
    auto r = play::play(s);
    auto& tx = r.watches["texts"];
    std::string seen;
    for (size_t f = 0; f < tx.size(); f++) {
        EXPECT_EQ(tx[f].find("NULL?"), std::string::npos) << "frame " << f << ": " << tx[f];
        if (tx[f].find("NULL?") != std::string::npos) break;
        if (f > 0 && tx[f] != tx[f - 1]) seen += std::to_string(f) + ": " + tx[f] + "\n";
    }
    ASSERT_FALSE(r.watches["walk"].empty());
    EXPECT_EQ(r.watches["walk"].back(), std::to_string(walker->stops.size())) << seen;
    // The checkpoint's tip and the chest's find were read.
    EXPECT_NE(seen.find("Saved"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Green"), std::string::npos) << seen;
}

}  // namespace village_texts_play_test

namespace village_texts_play_test {

// From the first village's start, by the keys: east along the grass south of the road and then
// along the village's north edge, the arrow held long after the hero stops. The woods east of the
// village close both ways: the hero never stands at the map's east edge, where half his figure
// would be off the screen.
TEST(PlayTestVillageTexts, TheHeroStopsBeforeTheWoodsAtTheVillagesEastSide) {
    auto walker = std::make_shared<Walker>();
    walker->stops = {{12.5, 8.5, Dir::NONE}, {27.5, 8.5, Dir::NONE}};
    auto north = std::make_shared<Walker>();
    north->stops = {{12.5, 2.5, Dir::NONE}, {27.5, 2.5, Dir::NONE}};
    const int frames = 900;
    Scenario s;
    s.frames(frames).screen(480, 270).atChapter(Step::Village).screenshot(430, "south");
    s.watch("x", [] {
        Game* g = game();
        return g && g->hero ? std::to_string(g->hero->sprite->x) + " " + std::to_string(g->hero->sprite->y) : std::string("-");
    });
    // Each leg gives up on its last place after a while: the woods stop the hero before it.
    for (int f = 5; f < 440; f++) s.call(f, [walker] { (*walker)(); });
    s.call(440, [walker] { walker->keys.holdDir(Dir::NONE); });
    for (int f = 445; f < frames; f++) s.call(f, [north] { (*north)(); });
    auto r = play::play(s);
    auto& x = r.watches["x"];
    double most = 0;
    int mostAt = 0;
    for (size_t f = 0; f < x.size(); f++) {
        double hx = 0, hy = 0;
        if (std::sscanf(x[f].c_str(), "%lf %lf", &hx, &hy) == 2 && hx > most) most = hx, mostAt = int(f);
    }
    EXPECT_LT(most, 21.0) << "frame " << mostAt << ": " << x[size_t(mostAt)];
    EXPECT_GT(most, 19.0) << "the hero did not walk east";
}

}  // namespace village_texts_play_test
