// Play-tests of the last chapter steps, from the Glitch entered to the ending: each case loads its
// step's ready-made state through the title and plays, by keys, until the game holds what the next
// step's state gives (`chapters::shortOf`): the weapon hearth's gate and the craft's pad on the
// future map, the shooter's rematch from the valley, the shaft and the sky of the final boss, and
// the ending's credits and slideshow back to the title.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "ent/Damage.h"
#include "ent/Entity.h"
#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/FighterBase.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/Hybrid.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "ent/z/monsters/Hybrid.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/brawler_pilot.h"
#include "play/chapter_steps.h"
#include "play/final_pilot.h"
#include "play/harness.h"
#include "play/hybrid_pilot.h"
#include "ui/Intro.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace chapters_final_play_test {

using play::Scenario;
namespace mon = ent::p::monsters;

namespace {

using final_pilot::find;
using final_pilot::levelId;
using hybrid_pilot::hold;
using hybrid_pilot::keysDown;
using hybrid_pilot::releaseAll;

// Shift held runs the game at the developer's speed 8; a window or a new level that puts the
// speed back to 1 is met by pressing Shift again.
void fastForward(bool on) {
    if (on && keysDown[SDLK_LSHIFT] && Game::inst && Game::inst->speed == 1) return hold(SDLK_LSHIFT, false);
    hold(SDLK_LSHIFT, on);
}


ui::Intro* slideshow() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (auto& w : g->ui->windows)
        if (auto* i = dynamic_cast<ui::Intro*>(w.get())) return i;
    return nullptr;
}

// The first frame whose watch reads `want`, or -1.
int firstFrame(const std::vector<std::string>& w, const std::string& want) {
    for (size_t f = 0; f < w.size(); f++)
        if (w[f] == want) return int(f);
    return -1;
}

// The shoot-em-up's craft flown by keys: under the boss (or the lowest monster), firing.
void steerCraft() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::s::Hero*>(g->hero.get()) : nullptr;
    if (!h || h->isDead()) {
        releaseAll();
        return;
    }
    h->isBlinking = true;
    ent::s::Mob* aim = nullptr;
    for (auto& f : g->fighters)
        if (auto* m = dynamic_cast<ent::s::Mob*>(f.get()); m && !m->isRemoved() && m->canBeHit())
            if (!aim || (m->isBoss() && !aim->isBoss()) || (m->isBoss() == aim->isBoss() && m->sprite->y > aim->sprite->y)) aim = m;
    double dx = aim ? aim->sprite->x - h->sprite->x : 0;
    hold(SDLK_LEFT, dx < -0.3);
    hold(SDLK_RIGHT, dx > 0.3);
    hold(SDLK_f, true);
}

// The sky's fight watched: the boss's state, its armour and which parts are broken.
std::string skyWatch() {
    auto* b = find<mon::HybridShoot>();
    if (levelId() != "SFinalBoss") return levelId();
    if (!b) return "no boss";
    std::string parts;
    for (auto* p : {b->head.get(), b->mouth.get(), b->chest.get(), b->corpse.get()}) parts += p && p->dead ? "x" : "o";
    char t[120];
    std::snprintf(t, sizeof t, "state %d armour %d parts %s life %d", int(b->state), int(b->isArmored), parts.c_str(), b->life);
    return t;
}

}  // namespace

// "Final" → "All": on the future world map, with the Glitch entered, the hero walks north along the
// road to the weapon hearth's gate; the three allies wait there and their guardians' powers awake
// (each announcement read with the action key), then the smith's last pieces are taken.
TEST(PlayTestAdventureChapters, Final) {
    Scenario s;
    const int N = 950;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::All); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::Final); });
    const int start = 5 + chapters::TURN;
    // Up the road until the gate's event holds the hero; then each announcement is read.
    for (int f = start; f < N; f++)
        s.call(f, [f] {
            Game* g = Game::inst.get();
            if (!g || !g->hero) return;
            bool there = g->hero->sprite->y < 6.3 && g->heroApi && g->heroApi->isLocked();
            hold(SDLK_UP, g->hero->sprite->y > 5.6 && !there);
            hold(SDLK_g, there && f % 25 < 3);
        });
    chapters::endOnceReached(s, Step::All, start, N);
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("final: all at frame %d\n", firstFrame(w, ""));
}

// "All" → "Shoot2": with the last pieces the hero walks east to the craft's pad and flies the
// shoot-em-up again, as its rematch.
TEST(PlayTestAdventureChapters, All) {
    Scenario s;
    const int N = 540;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::Shoot2); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::All); });
    const int start = 5 + chapters::TURN;
    for (int f = start; f < N; f++) s.call(f, [] { hold(SDLK_RIGHT, levelId() == "WorldMap"); });
    chapters::endOnceReached(s, Step::Shoot2, start, N);
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("all: the rematch at frame %d\n", firstFrame(w, ""));
}

// "Shoot2" → "RebossDD": a save of the rematch puts the hero back in Windvalley (its form once the
// wing was given, "Windvalley2") by the craft's pad ("shootEnd"); the hero steps onto the pad, flies the shoot-em-up's rematch and brings its three
// bosses down by the craft's own fire; the last one's death takes the hero to the brawler's
// rematch in the present.
TEST(PlayTestAdventureChapters, Shoot2) {
    Scenario s;
    const int N = 3700;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::RebossDD); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::Shoot2); });
    const int start = 5 + chapters::TURN;
    s.keyDown(start, SDLK_RIGHT).keyUp(start + 60, SDLK_RIGHT);
    for (int f = start + 70; f < N; f++) s.call(f, steerCraft);
    // The valley by the pad, and the pirates' hold of the brawler's rematch.
    s.screenshot(start + 5, "windvalley").screenshot(N - 5, "hold");
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    auto& lv = r.watches["level"];
    EXPECT_EQ(lv[size_t(start + 10)], "Windvalley2 2") << "the valley once the wing was given";
    EXPECT_NE(firstFrame(lv, "Shooter 2"), -1) << lv.back();
    EXPECT_EQ(w.back(), "") << lv.back();
    std::printf("shoot2: shooter at %d, the hold at frame %d\n", firstFrame(lv, "Shooter 2"), firstFrame(w, ""));
    // The valley by the pad shows the wood east of its ridge and south of the path at its east and
    // bottom edges, never the pale sky past the map's edges.
    ASSERT_GE(r.pictures.size(), 1u);
    auto& p = r.pictures[0];
    for (int y = p.height / 4; y < p.height; y += 8) EXPECT_FALSE(p.paleSky(p.width - 2, y)) << "at the east edge, " << y;
    for (int x = 0; x < p.width; x += 8) EXPECT_FALSE(p.paleSky(x, p.height - 2)) << "at the bottom, " << x;
    // The hold's floor fills the screen's height on this small screen: its bottom rows are the
    // room's stones, not the dark past the level's last row.
    ASSERT_EQ(r.pictures.size(), 2u);
    auto& hold = r.pictures[1];
    int dark = 0;
    for (int y = hold.height - 3; y < hold.height; y++)
        for (int x = 0; x < hold.width; x++) {
            uint32_t c = hold.at(x, y);
            dark += (c >> 24) < 48 && (c >> 16 & 0xFF) < 48 && (c >> 8 & 0xFF) < 48;
        }
    EXPECT_EQ(dark, 0) << "the view shows past the hold's bottom edge";
}

// "RebossDD" → "ZBoss": a save of the rematch comes back in the capital, before the west door down
// to the pirates' hold; the hero steps in by the arrow, where the captain and his big mate come
// back, harder. Their fight is long (`PlayTestFights.PirateRematch` wins it by keys in 1,300 to 2,500
// frames): the case starts past it, the pair brought down by a blow of the test once they can be
// hit. Their fall parts the allies from the hero, who goes alone to the final hall.
TEST(PlayTestAdventureChapters, RebossDD) {
    Scenario s;
    const int N = 480;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::ZBoss); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::RebossDD); });
    for (int f = 5 + chapters::TURN; f < N; f++)
        s.call(f, [f] {
            if (levelId() == "Capital") return hold(SDLK_UP, true);
            hold(SDLK_UP, false);
            if (levelId() != "RebossDD") return hold(SDLK_g, false);
            int left = 0;
            for (auto& e : Game::inst->fighters)
                if (auto* m = dynamic_cast<ent::dd::Mob*>(e.get()); m && !m->isBox() && !m->isRemoved() && m->life > 0) {
                    left++;
                    if (!m->canBeHit()) continue;
                    m->ddHurt(Game::inst->hero.get(), m->life);
                }
            if (left) return brawler_pilot::brawlNearest();
            // The hero's own power announced: read with the action key.
            hold(SDLK_g, f % 25 < 3);
        });
    chapters::endOnceReached(s, Step::ZBoss, 5 + chapters::TURN, N);
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("rebossdd: the final hall at frame %d\n", firstFrame(w, ""));
}

// "ZBoss" → "PBoss": in the final hall the hero walks in (the script raises the boss), breaks the
// three crystals with the sword, strikes the boss while its field is down until it falls, all by
// keys, and the room collapses towards the last hall (Shift held plays the collapse eight times
// faster, to keep the run short).
TEST(PlayTestAdventureChapters, ZBoss) {
    Scenario s;
    const int N = 2100;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.option("--dev");
    s.watch("short", [] { return chapters::shortOf(Step::PBoss); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::ZBoss); });
    const int start = 5 + chapters::TURN;
    static bool fallen;
    fallen = false;
    for (int f = start; f < N; f++)
        s.call(f, [f] {
            Game* g = Game::inst.get();
            ent::z::monsters::Hybrid* b = hybrid_pilot::bossOf();
            if (!b || b->life <= 0 || !g->hero) {
                // The room's collapse runs ten seconds of its own timers: played eight times faster
                // (Shift held).
                bool collapse = levelId() == "ZFinalBoss" && (b || fallen);
                fallen = fallen || b != nullptr;
                for (int32_t k : {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_f}) hold(k, false);
                fastForward(collapse);
                return;
            }
            hybrid_pilot::fight(f);
        });
    chapters::endOnceReached(s, Step::PBoss, start, N);
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("zboss: the last hall at frame %d\n", firstFrame(w, ""));
}

// "PBoss" → "SBoss": in the shaft the boss teleports in and lands on the ledges. Its fight is long
// (the fights' play-tests win it by keys): the case starts past it, the boss brought down by a blow
// of the test once it stands on screen; its transformation plays and the sky starts.
TEST(PlayTestAdventureChapters, PBoss) {
    Scenario s;
    const int N = 940;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::SBoss); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::PBoss); });
    for (int f = 5 + chapters::TURN; f < N; f++)
        s.call(f, [] {
            auto* h = final_pilot::heroOf();
            auto* b = find<mon::Hybrid>();
            if (levelId() != "PFinalBoss" || !h || !b || b->state != ent::p::MobState::Stand || !b->canBeHit()) return;
            auto d = rt::create<ent::Damage>(b->life, h->sprite->x, h->sprite->y - 1);
            b->hurt(d.get(), h->W);
        });
    chapters::endOnceReached(s, Step::SBoss, 5 + chapters::TURN, N);
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("pboss: the sky at frame %d\n", firstFrame(w, ""));
}

// "SBoss" → "KillBoss": in the sky the hero breaks the flying boss's head, mouth, chest and corpse
// with its own slashes and kills its bare form the same way, by keys alone (the game eight times
// faster by the developer's Shift); as it dies the game is still in the sky, which is all that
// "KillBoss" places (its hero level is experience, not compared).
TEST(PlayTestAdventureChapters, SBoss) {
    Scenario s;
    const int N = 700;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.option("--dev");
    s.watch("short", [] { return chapters::shortOf(Step::KillBoss); });
    s.watch("sky", skyWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::SBoss); });
    for (int f = 5 + chapters::TURN; f < N; f++)
        s.call(f, [] {
            final_pilot::steerSky();  // the slashes alone break the parts and the bare boss
            fastForward(levelId() == "SFinalBoss");
        });
    chapters::endOnce(s, [] { return levelId() == "FirstVillage"; }, 5 + chapters::TURN, N);
    auto r = play::play(s);
    auto& sky = r.watches["sky"];
    ASSERT_FALSE(sky.empty()) << r.text();
    // The boss's death runs the script's ending at once: the next frame is in the village.
    int bare = -1, left = firstFrame(sky, "FirstVillage");
    for (int f = 0; f < int(sky.size()) && bare < 0; f++)
        if (sky[size_t(f)].find("parts xxxx") != std::string::npos) bare = f;
    ASSERT_GT(bare, 0) << "the parts were not all broken: " << sky.back();
    ASSERT_GT(left, bare) << sky.back();
    EXPECT_EQ(r.watches["short"][size_t(left - 1)], "");
    std::printf("sky: parts broken by frame %d, boss dead at %d\n", bare, left);
}

// "KillBoss" → "End": the same fight by keys at the hero level of the end (the game eight times
// faster by the developer's Shift); the boss's death sends the hero to the first village's square
// with the ending's flags.
TEST(PlayTestAdventureChapters, KillBoss) {
    Scenario s;
    const int N = 700;
    keysDown.clear();
    s.frames(N).screen(480, 270).option("--dev");
    s.watch("short", [] { return chapters::shortOf(Step::End); });
    s.watch("sky", skyWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::KillBoss); });
    for (int f = 5 + chapters::TURN; f < N; f++)
        s.call(f, [] {
            final_pilot::steerSky();  // the slashes alone break the parts and the bare boss
            fastForward(levelId() == "SFinalBoss");
        });
    chapters::endOnceReached(s, Step::End, 5 + chapters::TURN, N);
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_FALSE(w.empty()) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["sky"].back();
    std::printf("kill: in the village at frame %d\n", firstFrame(w, ""));
}

// "End": the last step has no next one and asks nothing of the player (the slideshow reads no
// input but the developer's Shift, which runs the game faster). In the first village's square the credits roll between the ending's bars, the bars
// close, the ending slideshow plays its four scenes, and the game goes back to the title.
TEST(PlayTestAdventureChapters, End) {
    Scenario s;
    const int N = 850;
    keysDown.clear();
    s.frames(N).screen(480, 270).option("--dev");
    s.watch("where", [] {
        if (Game::inst && Game::inst->level) return chapters::levelWatch() + (slideshow() ? " slideshow" : "");
        if (!Game::inst && ui::Title::current) return std::string("title");
        return std::string("-");
    });
    s.watch("slides", [] {
        auto* i = slideshow();
        return i ? std::to_string(i->step) : std::string("-");
    });
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::End); });
    // The ending runs a minute and more of its own timers: the developer's Shift held plays it
    // eight times faster, so that the run stays short (its timings are the slideshow's unit tests').
    for (int f = 5 + chapters::TURN; f < N; f++) s.call(f, [] { fastForward(Game::inst != nullptr); });
    // The credits between the bars, and the ending's first portrait over its stars.
    s.screenshot(150, "ending-credits").screenshot(280, "ending-slideshow");
    // Back on the title, the player quits (long after the pictures).
    chapters::endOnce(s, [] { return !Game::inst && ui::Title::current; }, 300, N);
    auto r = play::play(s);
    auto& w = r.watches["where"];
    ASSERT_FALSE(w.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    int village = firstFrame(w, "FirstVillage 1"), show = firstFrame(w, "FirstVillage 1 slideshow"), title = -1;
    for (int f = std::max(show, 0); f < int(w.size()) && title < 0; f++)
        if (w[size_t(f)] == "title") title = f;
    ASSERT_GT(village, 0) << r.text();
    EXPECT_GT(show, village + 30) << "the credits roll first";
    std::string seen;
    for (auto& x : r.watches["slides"])
        if (x != "-" && (seen.empty() || seen.back() != x[0])) seen += x;
    EXPECT_EQ(seen, "12345") << "the ending's four scenes and its white-out";
    EXPECT_GT(title, show) << w.back();
    // The slideshow covers the touch pad: none of the attack button's green shows where it stands
    // in play (the right of the screen, below the middle).
    // The credits' line inside the lower bar even on this small screen: no letter reaches its
    // last rows, where the screen would cut it.
    for (auto& p : r.pictures)
        if (p.label == "ending-credits") {
            int lit = 0, text = 0;
            for (int y = p.height - 27; y < p.height; y++)
                for (int x = 0; x < p.width; x++) (y >= p.height - 3 ? lit : text) += (p.at(x, y) >> 24) > 60;
            EXPECT_GT(text, 100) << "no credits line in the bar";
            EXPECT_EQ(lit, 0) << "the credits line is cut by the screen's edge";
            // The HUD's status panels left before the bars: below the top bar, where the allies'
            // gauge would stand cut across, the village's grass and wall show (no gauge's dark
            // frame, no ally's face; the wall's door stands further right).
            int barH = int(std::ceil(p.height * 0.1)), gauge = 0;
            for (int y = barH; y < barH + 12; y++)
                for (int x = 0; x < 40; x++) {
                    uint32_t c = p.at(x, y);
                    gauge += (c >> 24) < 70 && (c >> 16 & 0xFF) < 50 && (c >> 8 & 0xFF) < 50;
                }
            EXPECT_EQ(gauge, 0) << "the HUD's gauge shows under the top bar";
        }
    for (auto& p : r.pictures)
        if (p.label == "ending-slideshow") {
            int green = 0;
            for (int y = 120; y < 215; y++)
                for (int x = 355; x < 450; x++) {
                    uint32_t c = p.at(x, y);
                    int R = int(c >> 24), G = int(c >> 16 & 255), B = int(c >> 8 & 255);
                    green += G > R + 40 && G > B + 40;
                }
            EXPECT_EQ(green, 0) << "the touch pad is drawn over the slideshow";
        }
    std::printf("end: village %d, slideshow %d, title %d\n", village, show, title);
}

// The ending as a player meets it at 1280 x 720 from `--chapter End` (the README's way to a step),
// at the game's own pace: in the first village's square the credits roll, the bars close and the
// ending slideshow plays its four scenes, each typing its captions, every one of the script's
// seven texts shown whole ("Time runs on, as it should." on the closed-eyes portrait, "Until the
// next journey." on the last). The white that opens the slideshow and the white-out that ends it
// cover the whole window, and the game ends on the title, which stays: the chapter the program
// began with is not started again (it was, with the credits and the slides, round and round).
TEST(PlayTestAdventure, TheEndingFromItsChapterEndsOnTheTitleWithEveryCaption) {
    Scenario s;
    const int N = 4700;
    s.frames(N).screen(1280, 720).option("--chapter").option("End");
    s.watch("where", [] {
        if (Game::inst && Game::inst->level) return chapters::levelWatch() + (slideshow() ? " slideshow" : "");
        if (!Game::inst && ui::Title::current) return std::string("title");
        return std::string("-");
    });
    s.watch("slides", [] { return slideshow() ? std::to_string(slideshow()->step) : std::string("-"); });
    s.watch("caption", [] {
        auto* i = slideshow();
        if (!i || !i->curText) return std::string("-");
        return i->curText->text.utf8() + (i->curText->alpha > 0.95 ? "" : " (faint)");
    });
    // The slideshow's first frames under its white, a caption of the last scene, the white-out.
    s.screenshot(390, "white").screenshot(3100, "last").screenshot(4415, "white-out");
    auto r = play::play(s);
    auto& where = r.watches["where"];
    auto& slides = r.watches["slides"];
    auto& caption = r.watches["caption"];
    ASSERT_EQ(where.size(), size_t(N)) << r.text();
    int show = firstFrame(where, "FirstVillage 1 slideshow"), title = firstFrame(where, "title");
    ASSERT_GT(show, 0) << r.text();
    ASSERT_GT(title, show) << where.back();
    // The title from then on: no game again.
    int again = -1;
    for (int f = title; f < N && again < 0; f++)
        if (where[size_t(f)] != "title") again = f;
    EXPECT_EQ(again, -1) << "the title gave way to " << where[size_t(std::max(again, 0))] << " at frame " << again;
    // Each scene's captions, whole and full, in order.
    std::map<std::string, std::vector<std::string>> shown;
    for (int f = show; f < title; f++) {
        const std::string& c = caption[size_t(f)];
        if (c == "-" || c.empty() || c.find(" (faint)") != std::string::npos) continue;
        auto& seen = shown[slides[size_t(f)]];
        if (!seen.empty() && c.rfind(seen.back(), 0) == 0) seen.back() = c;
        else if (seen.empty() || seen.back() != c) seen.push_back(c);
    }
    EXPECT_EQ(shown["1"], (std::vector<std::string>{"The machines are quiet and the village sleeps.", "The sword is back in its place."}));
    EXPECT_EQ(shown["2"], (std::vector<std::string>{"The allies went home.", "The rift is closed."}));
    EXPECT_EQ(shown["3"], (std::vector<std::string>{"Time runs on, as it should."}));
    EXPECT_EQ(shown["4"], (std::vector<std::string>{"Until the next journey."}));
    // The whites over the whole window: every corner white.
    auto white = [](uint32_t c) { return (c >> 24) > 0xE8 && (c >> 16 & 255) > 0xE8 && (c >> 8 & 255) > 0xE8; };
    ASSERT_EQ(r.pictures.size(), 3u);
    for (auto& p : r.pictures) {
        if (p.label == "last") {
            EXPECT_EQ(slides[size_t(p.frame)], "4");
            EXPECT_EQ(caption[size_t(p.frame)], "Until the next journey.");
            // Its letters in the bottom bar.
            int lit = 0;
            for (int y = p.height * 91 / 100; y < p.height * 99 / 100; y++)
                for (int x = 0; x < p.width; x++) lit += (p.at(x, y) >> 24) > 0x40;
            EXPECT_GT(lit, 100) << "no caption in the bottom bar";
            continue;
        }
        EXPECT_EQ(slides[size_t(p.frame)], p.label == "white" ? "1" : "5") << p.label;
        for (auto [x, y] : {std::pair{2, 2}, std::pair{p.width - 3, 2}, std::pair{2, p.height - 3},
                            std::pair{p.width - 3, p.height - 3}, std::pair{p.width / 2, p.height / 2}})
            EXPECT_TRUE(white(p.at(x, y))) << p.label << " at " << x << "," << y << ": " << std::hex << p.at(x, y);
    }
    std::printf("ending: slideshow at frame %d, title at %d\n", show, title);
}

}  // namespace chapters_final_play_test
