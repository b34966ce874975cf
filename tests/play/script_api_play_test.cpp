// Play-test of the script API in the real program: the sample gallery script runs one function per
// group of the API in the first level and each sets its flag (the travel group's in the level it
// travels to); a call with a bad argument is reported with the script's file and line while the
// game goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>

#include "game/Game.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "play/harness.h"

namespace script_api_play_test {

using play::Scenario;

namespace {

const char* const kGroups[] = {"flags", "camera", "level", "sound", "handle", "questions", "progress", "world", "dialogs", "staged", "choices", "timeTravel"};

rt::Ref<logic::Script> gallery;

void runGallery() {
    const char* path = "extra/script/antik/ApiGallery.js";
    gallery = rt::create<logic::Script>(rt::String("ApiGallery"), rt::String(path));
    gallery->load(hxd::Res::load(rt::String(path))->toText());
    for (const char* f : {"flagsAndGold", "camera", "level", "soundAndProperties", "handle", "progress", "world", "dialogs", "staged"})
        gallery->call(rt::String(f), {}, [] {});
    // A skipped scene: the questions answer without a window.
    gallery->hasResume = true;
    gallery->call(rt::String("questions"), {}, [] {});
    gallery->hasResume = false;
    gallery->call(rt::String("badArgument"), {}, [] {});
}

// Once the first windows are closed: a choice and the shop, while the time-travel tunnel shows.
void choices() {
    gallery->call(rt::String("choices"), {}, [] {});
    gallery->call(rt::String("timeTravel"), {}, [] {});
}

// Once the staged effects are over: to the laboratory.
void travel() { gallery->call(rt::String("travel"), {}, [] {}); }

}  // namespace

TEST(PlayTestScriptApi, EveryGroupOfTheGallerySetsItsFlag) {
    // The player confirms the windows one by one: the shortage banner, the question's text and
    // answer, and the gallery's banner. The staged effects run once the windows are gone. Then a
    // question with a choice list (its text finished, closed, the second entry chosen) and the
    // shop, left with the cancel key, over the time-travel tunnel, which ends by itself.
    auto s = Scenario().screen(480, 270).frames(360).call(5, runGallery).call(215, choices).call(350, travel).expectError("extra/script/antik/ApiGallery.js:117: Unknown flag 'Shiny'");
    for (int f : {40, 80, 120, 160, 200, 235, 250, 275}) s.keyDown(f, SDLK_RETURN).keyUp(f + 3, SDLK_RETURN);
    s.keyDown(265, SDLK_DOWN).keyUp(268, SDLK_DOWN).keyDown(300, SDLK_ESCAPE).keyUp(303, SDLK_ESCAPE);
    for (const char* g : kGroups)
        s.watch(g, [g] {
            return Game::inst && Game::inst->logic && Game::inst->logic->hasFlag(rt::String("gallery_") + rt::String(g))
                       ? std::string("set")
                       : std::string("-");
        });
    // The laboratory's own script starts its blinking lights and places its water layer; the
    // gallery goes on there after the level change.
    for (const char* f : {"labo_lights", "labo_water", "gallery_travel"})
        s.watch(f, [f] {
            return Game::inst && Game::inst->logic && Game::inst->logic->hasFlag(rt::String(f)) ? std::string("set") : std::string("-");
        });
    auto r = play::play(std::move(s));
    for (const char* g : kGroups) {
        auto& w = r.watches[g];
        ASSERT_EQ(w.size(), 360u) << g;
        // Before the level changes: the flags are the level's.
        EXPECT_EQ(w[349], "set") << g << "\n" << r.text();
    }
    ASSERT_EQ(r.errors.size(), 1u) << r.text();
    EXPECT_GT(r.errors[0].frame, 5);
    EXPECT_EQ(r.framesRun, 360);
    EXPECT_EQ(r.watches["labo_water"][355], "set") << r.text();
    EXPECT_EQ(r.watches["labo_lights"][355], "set") << r.text();
    EXPECT_EQ(r.watches["gallery_travel"][355], "set") << r.text();
    EXPECT_EQ(r.facts.level.value_or(""), "Labo") << r.text();
    ASSERT_TRUE(r.facts.hero) << r.text();
    if (gallery) gallery->dispose();
    gallery = nullptr;
}

}  // namespace script_api_play_test
