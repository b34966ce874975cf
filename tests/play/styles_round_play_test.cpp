// Play-test of the live objects over every game style: from the title into a game, then into each
// style as the story enters it (its chapter's level, or the level script's or character's entry the
// story uses), a few frames of it, and out to the title as the pause menu leaves a game; the whole
// round twice. At the title after each round the counts of live objects and entities are equal:
// what a mode leaves behind would grow them. The first title visit is no baseline: the first round
// fills the caches (textures, fonts, sheets, model and sound data) that stay for the program's life.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ent/Actionable.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "ent/fx/LavaBoil.h"
#include "game/CloudSave.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "hxd/Save.h"
#include "logic/StreetFighter.h"
#include "logic/cg/CardGame.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "play/chapter_steps.h"
#include "play/foreland_slot.h"
#include "play/harness.h"
#include "play/style_watch.h"
#include "rt/Error.h"
#include "rt/Object.h"
#include "ui/CapitalGame.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/Title.h"
#include "ui/UI.h"
#include "ui/enigma/Puzzle.h"
#include "ui/vq/VikingQuest.h"

namespace styles_round_play_test {

using play::Scenario;

namespace {

using style_watch::styleWatch;

// The level's character or object of that id.
ent::Actionable* stylesFind(const char* id) {
    for (auto& e : Game::inst->entities)
        if (auto* a = dynamic_cast<ent::Actionable*>(e.get()); a && a->id == rt::String(id)) return a;
    rt::throwError(rt::Value(rt::String("no character ") + rt::String(id)));
}

// The hero talks to it, as the action button does beside it.
void talkTo(const char* id) {
    stylesFind(id)->heroAction([] {}, [] {});
}

void stylesTravel(const char* level, const char* anchor, std::optional<int32_t> time = std::nullopt) {
    Game& g = *Game::inst;
    if (time) g.state->currentTime = time;
    g.state->currentLevel = rt::String(level);
    g.state->startAnchor = rt::String(anchor);
    g.changeLevel();
}

void callLevelScript(const char* name) { Game::inst->script->call(rt::String(name), {}, [] {}); }


struct Style {
    const char* name;
    std::function<void()> writeSlot;
    std::function<void()> enter;  // once the chapter's level shows (nothing: the level is the style)
    const char* shows;            // what styleWatch holds while it runs
};

void writeSlotText(const std::string& text) {
    std::ofstream(hxd::Save::savePath(State::slotPath(0)).utf8(), std::ios::binary) << text;
}

std::vector<Style> styles() {
    using chapters::writeChapter;
    auto chapter = [](Step s) { return [s] { writeChapter(s); }; };
    return {
        {"platform", chapter(Step::Sewers), nullptr, "Sewers"},
        {"platform in 3D", chapter(Step::WClimb), nullptr, "WindvalleyClimb"},
        {"shoot-em-up", chapter(Step::Shoot), nullptr, "Shooter"},
        {"world map", chapter(Step::Keys), nullptr, "WorldMap"},
        {"world map in 3D", chapter(Step::Act3), nullptr, "WorldMap"},
        {"brawler", chapter(Step::Dd), nullptr, "PirateHideout"},
        {"versus", chapter(Step::SF), [] { talkTo("sage"); }, "versus"},
        {"tactics", chapter(Step::Demonia), [] { callLevelScript("on_battle"); }, "tactics"},
        {"laboratory", chapter(Step::Labo), [] { callLevelScript("on_battle"); }, "labo"},
        {"rhythm", chapter(Step::Capital),
         [] {
             stylesTravel("MagusHall", "door");
         },
         "rhythm"},
        {"card duel", chapter(Step::Labo),
         [] {
             // A gambler beside the hero, struck: the three cards the runner gave are the deck.
             Game& g = *Game::inst;
             for (const char* c : {"bear", "rat", "squirrel"}) g.state->cards.push_back(rt::String(c));
             auto npc = rt::create<ent::Npc>(rt::String("Gambler"), rt::String(), rt::String("mole"), g.hero->sprite->x + 1,
                                             g.hero->sprite->y);
             npc->heroHit();
         },
         "cards"},
        {"gem quest", chapter(Step::Vq), [] { talkTo("viking0"); }, "gems"},
        {"retro", chapter(Step::Intro), [] { stylesTravel("MagiMachinesInterior", "entrance", 3); }, "oldgame"},
        {"puzzle", chapter(Step::Capital), [] { talkTo("engineer"); }, "puzzle"},
        {"card game of chance", chapter(Step::Capital), [] { talkTo("gambler"); }, "chance"},
        {"3D level", [] { writeSlotText(play::forelandSlot()); }, nullptr, "Foreland"},
    };
}

// The title's "Load game" on slot 0, the slot written only now that the game is gone (a game may
// save to its slot as it ends).
void loadStyle(const std::function<void()>& writeSlot) {
    // Each visit from the same random state: a round plays as the one before it, so that what a
    // visit first loads for good (a sound its fight happened to play) is loaded in the first.
    hxd::Math::seedRandom(1);
    writeSlot();
    CloudSave::reset();
    rt::Ref<State> st = CloudSave::load(0);
    if (!ui::Title::current || !st) rt::throwError("no title or no slot to load");
    st->saveIndex = 0;
    ui::Title::current->startGame(st);
}

// As chapters::loadThroughTitle, but by loadStyle.
void loadStyleThroughTitle(Scenario& s, int at, std::function<void()> writeSlot) {
    s.call(at, [] {
        ui::Title::quickStart.reset();
        Game::gotoTitle(true);
    });
    s.call(at + chapters::LOAD, [writeSlot] { loadStyle(writeSlot); });
}

// Per frame of a visit: once the level shows, the style's entry; then every question answered
// yes and every line read on (the action key), as a player gets into the style.
struct Visitor {
    Style style;
    int shown = -1;
    bool entered = false, talked = false;
    int32_t tapped = 0;
    int wait = 0;
    void operator()() {
        if (tapped) play::pushKey(false, tapped), tapped = 0;
        Game* g = Game::inst.get();
        if (!g || !g->level || !g->ui) return;
        if (!entered) {
            if (++shown < 20) return;
            entered = true;
            if (style.enter) style.enter();
            wait = 20;
            return;
        }
        if (wait > 0) {
            wait--;
            return;
        }
        // The rhythm duel and the retro games are met by talking, once in their room.
        if (!talked && (std::string(style.name) == "rhythm" || std::string(style.name) == "retro")) {
            const char* who = std::string(style.name) == "rhythm" ? "gmagus" : "console";
            if (g->level->id() != rt::String(std::string(style.name) == "rhythm" ? "MagusHall" : "MagiMachinesInterior")) return;
            talked = true;
            talkTo(who);
            wait = 10;
            return;
        }
        if (styleWatch().find(style.shows) != std::string::npos) return;
        tapped = SDLK_g;
        play::pushKey(true, tapped);
        wait = 30;
    }
    // Lets go of a key still held as the visit ends.
    void release() {
        if (tapped) play::pushKey(false, tapped), tapped = 0;
    }
};

// Frames a style runs once it shows, in every visit of every round alike: long enough for what
// runs in a style to start and be under way as it is left (the futur map's birds have turns
// waiting on the game's queue, a fight its sounds).
constexpr int STAY = 90;
// Frames a visit may take, from the title to its style shown: the rhythm duel opens only after its
// talk, its question and the camera's slow move to the stage; the retro game after the room's
// greeting, the robot's talk and its question. A visit whose style has not shown by then ends.
constexpr int VISIT = 450;
// Frames at the title after a round.
constexpr int REST = 40;

// The rounds, played frame by frame from frame 5: each visit from the title (loaded as
// loadStyleThroughTitle does) into its style, which then runs STAY frames; after a round, REST
// frames at the title; after the last, the program quits. `phase` tells the parent which part each
// frame belongs to: "load <round> <visit>" from the title to the load, "<round> <visit>" from the
// frame after, "rest <round>", or "end".
struct RoundPlayer {
    std::vector<Style> list;
    int rounds = 0;
    int k = 0, i = 0, t = 0, shown = 0;
    bool resting = false, ended = false, quit = false;
    std::shared_ptr<Visitor> visitor;

    std::string phase() const {
        if (ended) return "end";
        if (resting) return "rest " + std::to_string(k);
        return (t <= chapters::LOAD + 1 ? "load " : "") + std::to_string(k) + " " + std::to_string(i);
    }
    void operator()() {
        if (ended) {
            // The frame that takes the quit is not watched: it comes a frame after "end" shows.
            play::pushQuitOnce(quit);
            return;
        }
        int at = t++;
        if (resting) {
            if (at < REST - 1) return;
            resting = false;
            t = 0;
            ended = ++k == rounds;
            return;
        }
        if (at == 0) {
            ui::Title::quickStart.reset();
            Game::gotoTitle(true);
            return;
        }
        if (at < chapters::LOAD) return;
        if (at == chapters::LOAD) {
            loadStyle(list[size_t(i)].writeSlot);
            visitor = std::make_shared<Visitor>(Visitor{list[size_t(i)]});
            shown = 0;
            return;
        }
        (*visitor)();
        if (styleWatch().find(list[size_t(i)].shows) != std::string::npos) shown++;
        if (shown < STAY && at < VISIT) return;
        // The visit ends: the next style's, or out of the last style to the title, which waits.
        visitor->release();
        t = 0;
        if (++i < int(list.size())) return;
        i = 0;
        resting = true;
        Game::gotoTitle(true);
    }
};

// The styles of `names` (all when empty), each visited from the title as the round does, the
// whole round `rounds` times, then the title. Answers the live objects and entities ("objects
// entities") at the title after each round; each style is checked to have shown in its visit.
std::vector<std::string> liveAfterRounds(const std::vector<std::string>& names, int rounds) {
    std::vector<Style> list;
    for (auto& st : styles())
        if (names.empty() || std::find(names.begin(), names.end(), st.name) != names.end()) list.push_back(st);
    EXPECT_EQ(list.size(), names.empty() ? styles().size() : names.size()) << "a style named is not in the round";
    // At most: every visit as long as it may be; the rounds end sooner, as the program quits.
    const int frames = 5 + rounds * (int(list.size()) * (VISIT + 1) + REST) + 10;
    auto player = std::make_shared<RoundPlayer>();
    player->list = list;
    player->rounds = rounds;
    Scenario s;
    // Some 8,500 frames with 32 level loads for the whole round twice: more than the harness's
    // usual two minutes.
    s.frames(frames).timeout(600).screen(480, 270).atChapter(Step::Village).watch("style", styleWatch).watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    s.watch("phase", [player] { return player->phase(); });
    for (int f = 5; f < frames; f++) s.call(f, [player] { (*player)(); });
    auto r = play::play(s);
    auto& w = r.watches["objects"];
    auto& style = r.watches["style"];
    auto& phase = r.watches["phase"];
    if (phase.empty() || phase.back() != "end" || w.size() != phase.size()) {
        ADD_FAILURE() << "the rounds did not end\n" << r.text();
        return {};
    }
    std::printf("the rounds ended at frame %d\n", r.framesRun);
    std::vector<std::string> atTitle;
    for (int k = 0; k < rounds; k++) {
        for (size_t i = 0; i < list.size(); i++) {
            std::string visit = std::to_string(k) + " " + std::to_string(i);
            bool seen = false;
            int last = -1;
            for (size_t f = 0; f < phase.size(); f++)
                if (phase[f] == visit) {
                    last = int(f);
                    seen = seen || style[f].find(list[i].shows) != std::string::npos;
                }
            EXPECT_TRUE(seen) << list[i].name << " in round " << k + 1 << ": " << (last < 0 ? "no visit" : style[size_t(last)]);
        }
        // The title's last frame before the next round (or the end).
        int title = -1;
        for (size_t f = 0; f < phase.size(); f++)
            if (phase[f] == "rest " + std::to_string(k)) title = int(f);
        if (title < 0) {
            ADD_FAILURE() << "no title after round " << k + 1;
            return {};
        }
        EXPECT_EQ(style[size_t(title)], "-") << "after round " << k + 1;
        atTitle.push_back(w[size_t(title)]);
    }
    return atTitle;
}

}  // namespace

// The title asked for while it shows (a round's end, then the next round's start) replaces it: the
// replaced title is disposed, or its pad and stage callbacks would keep it and its scenes alive, and
// its music stops, or the channel would play on under the next title's.
TEST(PlayTestStylesRound, ATitleReplacedByAnotherLeavesNothing) {
    Scenario s;
    s.frames(125).screen(480, 270).atChapter(Step::Village).watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    s.watch("titles", [] { return ui::Title::current ? "title" : "-"; });
    for (int f : {5, 45, 85})
        s.call(f, [] {
            ui::Title::quickStart.reset();  // a title that waits, not one that hands the slot on
            Game::gotoTitle(true);
        });
    auto r = play::play(s);
    auto& w = r.watches["objects"];
    ASSERT_EQ(w.size(), 125u) << r.text();
    EXPECT_EQ(r.watches["titles"][84], "title");
    EXPECT_EQ(w[124], w[84]) << "live objects and entities at the third title, against the second";
}

// Styles whose own leak was mended, each visited alone three times: the third visit leaves the
// counts of the second (the first fills caches). The versus match: its pause button's handlers held
// the window, which held the button.
TEST(PlayTestStylesRound, AStyleVisitedAgainLeavesTheLiveObjectsOfTheVisitBefore) {
    for (const char* name : {"versus"}) {
        auto w = liveAfterRounds({name}, 3);
        ASSERT_EQ(w.size(), 3u) << name;
        EXPECT_EQ(w[2], w[1]) << name << ": objects and entities after the third visit, against the second";
    }
}

// A lava bubble still playing when the game ends: the wait that ends it goes with the game's queue,
// and its end handler, which holds its sprite, goes with the wait (it kept the sprite, its animation
// and frames for good). Three games in the sewers, each ended by the title as a bubble starts.
TEST(PlayTestStylesRound, AnEffectPlayingWhenTheGameEndsLeavesNothing) {
    constexpr int GAME = 200, AT = 5;
    Scenario s;
    s.frames(AT + 3 * GAME).screen(480, 270).atChapter(Step::Village).watch("style", styleWatch).watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    for (int k = 0; k < 3; k++) {
        int at = AT + k * GAME;
        loadStyleThroughTitle(s, at, [] { chapters::writeChapter(Step::Sewers); });
        s.call(at + 140, [] {
            Game& g = *Game::inst;
            rt::create<ent::fx::LavaBoil>(g.hero->sprite->x, g.hero->sprite->y);
            Game::gotoTitle(true);
        });
    }
    auto r = play::play(s);
    auto& w = r.watches["objects"];
    ASSERT_EQ(w.size(), size_t(AT + 3 * GAME)) << r.text();
    for (int k = 0; k < 3; k++) EXPECT_EQ(r.watches["style"][size_t(AT + k * GAME + 139)], "Sewers") << "game " << k + 1;
    EXPECT_EQ(w[size_t(AT + 3 * GAME - 1)], w[size_t(AT + 2 * GAME - 1)])
        << "live objects and entities at the title after the third game, against the second";
}

// The whole round twice: what any style leaves behind grows the counts of the second round (the
// futur's world map left some thirty birds a visit, each held by its speed burst waiting on the game's
// queue, which the burst's closures held in turn).
TEST(PlayTestStylesRound, EveryStyleTwiceLeavesTheLiveObjectsAsAfterTheFirstRound) {
    auto w = liveAfterRounds({}, 2);
    ASSERT_EQ(w.size(), 2u);
    std::printf("at the title after the first round: %s; after the second: %s\n", w[0].c_str(), w[1].c_str());
    long o[2] = {-1, -1}, e[2] = {-1, -1};
    for (int k = 0; k < 2; k++) std::sscanf(w[size_t(k)].c_str(), "%ld %ld", &o[k], &e[k]);
    EXPECT_EQ(e[1], e[0]) << "entities after the second round, against the first";
    // Objects within a few: a cache may fill on first use a round later in another build (the
    // sanitizer build's, once by two), while what any style left behind grew them by hundreds.
    EXPECT_LE(std::abs(o[1] - o[0]), 8) << "objects after the second round, against the first";
}

}  // namespace styles_round_play_test
