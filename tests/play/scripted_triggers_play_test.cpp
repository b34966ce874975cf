// Play-tests of the triggers a level's script answers. A blow beside a door out of the level made
// by the script (an Event trigger whose handler changes the level: the north cavern's passage, open
// once its golem has fallen): a creature's bite knocks the idle hero towards it, and no knock-back
// carries him through. An event whose handler declines (the past forest's trunk, which the hero
// cannot move alone): it stays quiet while he stands on its trigger and speaks once a visit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "ent/HeroApi.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace scripted_triggers_play_test {

using play::Scenario;

namespace {

// The cavern, its golem fallen: the passage north ("exit", the row y = 1 from x = 9 to 10) leads
// to the vikings' village.
const char* const kSlot =
    "cy5:Statey12:currentLevely11:NorthCaverny11:currentTimezy9:saveIndexzy5:heroXd10y5:heroYd2.3"
    "y9:levelDataby11:NorthCavernoy5:flagsby8:bossDonethghg";

std::string where() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->hero) return "-";
    return g->level->id().utf8() + " " + std::to_string(g->heroApi ? g->heroApi->get_life() : -1) + " " +
           std::to_string(g->hero->sprite->y);
}

}  // namespace

// The hero stands idle just south of the cavern's open passage, a rat against him on his south
// side: its bite knocks him north, towards the passage, and stops short of it. He is hurt and,
// 5 s on, is still in the cavern.
TEST(PlayTestKnockBack, NoBlowCarriesTheHeroThroughAScriptedExit) {
    constexpr int FRAMES = 300;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).inSlot(0, kSlot).watch("where", where);
    s.call(5, [] {
        play::placeHero(10, 2.3, 9);
        auto rat = ent::z::Mob::create(rt::String("ZRat"), 10, 2.7);
        if (!rat) rt::throwError("no rat");
    });
    auto r = play::play(s);
    auto& w = r.watches["where"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_EQ(w[4].substr(0, 12), "NorthCavern ") << r.text();
    int hurts = 0;
    for (size_t f = 5; f < w.size(); f++) {
        ASSERT_EQ(w[f].substr(0, 12), "NorthCavern ") << "carried out at frame " << f << "\n" << r.text();
        int before = std::stoi(w[f - 1].substr(12)), now = std::stoi(w[f].substr(12));
        if (now < before) hurts++;
    }
    EXPECT_GE(hurts, 1) << "never bitten: nothing was knocked back\n" << r.text();
}

// The hero alone in the past forest, a step before the fallen trunk's trigger (x 18), walks onto
// it by the arrow: "Too heavy for one." He closes the line and stands there two seconds, and the
// trunk says nothing more; he steps back off and onto it again, and it says its line once more.
TEST(PlayTestEvents, ADeclinedEventStaysQuietUnderTheHeroAndSpeaksOnceAVisit) {
    constexpr int FRAMES = 330;
    Scenario s;
    s.screen(480, 270).frames(FRAMES);
    s.inSlot(0, "cy5:Statey12:currentLevely6:Foresty11:currentTimezy9:saveIndexzy5:heroXd17.5y5:heroYd6.4g");
    auto press = [&s](int from, int to, int32_t sym) { s.keyDown(from, sym).keyUp(to, sym); };
    press(10, 22, SDLK_RIGHT);    // onto the trigger
    press(70, 72, SDLK_RETURN);   // the line read, closed
    press(190, 204, SDLK_LEFT);   // off the trigger
    press(230, 244, SDLK_RIGHT);  // onto it again
    press(290, 292, SDLK_RETURN);
    s.watch("line", [] {
        Game* g = Game::inst.get();
        if (g && g->ui)
            for (auto& w : g->ui->windows)
                if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->text.utf8();
        return std::string();
    });
    s.watch("x", [] {
        Game* g = Game::inst.get();
        return g && g->hero ? std::to_string(int(g->hero->sprite->x)) : std::string("-");
    });
    auto r = play::play(s);
    auto& line = r.watches["line"];
    auto& x = r.watches["x"];
    ASSERT_EQ(line.size(), size_t(FRAMES)) << r.text();
    std::vector<int> opened;
    for (size_t f = 1; f < line.size(); f++)
        if (line[f] == "Too heavy for one." && line[f - 1] != line[f]) opened.push_back(int(f));
    // On the trigger while it stays quiet, off it between the visits.
    EXPECT_EQ(x[80], "18") << r.text();
    EXPECT_EQ(x[185], "18") << r.text();
    EXPECT_EQ(x[220], "17") << r.text();
    ASSERT_EQ(opened.size(), 2u) << r.text();
    EXPECT_LT(opened[0], 40);
    EXPECT_GT(opened[1], 230);
    EXPECT_EQ(line.back(), "");
}

}  // namespace scripted_triggers_play_test
