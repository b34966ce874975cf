// Play-tests of the sample adventure in the real program, started as a player starts it: a new game
// from the title plays the intro slideshow and the opening cutscene and wakes up in the hero's
// house; a run that began with no save finds its save in "Load game" after "Back to the title"; the
// first village is walked through to the forest; a chapter of each style loads from a slot through the title and
// stands 600 frames of random input; a save reloads in a new process; the live objects come back
// to their count after title, game, title, game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/MonsterSlot.h"
#include "ent/active/Active.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/CloudSave.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h2d/Graphics.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h3d/Engine.h"
#include "hxd/Save.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "play/screen_box.h"
#include "play/style_watch.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "ui/Dialog.h"
#include "ui/Intro.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace adventure_play_test {

using play::Scenario;

namespace {

// The logos, the game logo and the flash are over by then.
constexpr int MENU = 660;

Scenario& press(Scenario& s, int frame, int32_t sym) { return s.keyDown(frame, sym).keyUp(frame + 2, sym); }

using chapters::levelWatch;

bool levelFlag(const char* level, const char* flag) {
    Game* g = Game::inst.get();
    if (!g || !g->state) return false;
    auto rec = g->state->getLevel(rt::String(level));
    return rec && rec->flags && rec->flags->has(rt::String(flag)) && rec->flags->get(rt::String(flag)).isTrue();
}

bool seenCutscene(const char* key) {
    Game* g = Game::inst.get();
    return g && g->state && g->state->doneRtc && g->state->doneRtc->has(rt::String(key));
}

std::vector<std::string> errorsIn(const play::Report& r, int from, int to) {
    std::vector<std::string> out;
    for (auto& e : r.errors)
        if (e.frame >= from && e.frame < to) out.push_back(std::to_string(e.frame) + ": " + e.message);
    return out;
}

}  // namespace

namespace {

ui::Intro* slideshow() { return style_watch::windowOf<ui::Intro>(); }

// The intro's caption lines, "|"-separated, as the texts give them.
std::string introLines() {
    rt::Value lines = Texts::DATA ? Texts::DATA->get(rt::String("intro")) : rt::Value();
    auto a = lines.as<rt::Array>();
    std::string out;
    for (int i = 0; a && i < a->length(); i++) out += (i ? "|" : "") + a->get(i).toString().utf8();
    return out;
}

// A drawn sprite's rectangle in window pixels: its bounds in its scene, by the scene's scale to the
// window (a 2D level's scene is a whole number of window pixels a unit only at some sizes).
play::Box inWindow(h2d::Sprite& s, const h2d::Scene& scene) {
    auto* e = h3d::Engine::CURRENT.get();
    double kx = e && scene.width ? double(e->width) / scene.width : 1, ky = e && scene.height ? double(e->height) / scene.height : 1;
    auto b = s.getBounds();
    return {b->xMin * kx, b->yMin * ky, b->xMax * kx, b->yMax * ky};
}

// In the yard: for Old Ferro and Lina, whether their figures are in the view and whether the touch
// pad's hand button lies over them; then whether the pad shows.
std::string yardWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->sfx || !g->input || g->currentLevelId() != rt::String("MagiMachines")) return "-";
    Input& pad = *g->input;
    h2d::Sprite* button = pad.attackButton ? pad.attackButton->display.get() : nullptr;
    bool shown = button && button->visible && button->parent && pad.s2d;
    play::Box hand;
    if (shown) hand = inWindow(*button, *pad.s2d);
    auto* e = h3d::Engine::CURRENT.get();
    play::Box screen{0, 0, double(e ? e->width : 0), double(e ? e->height : 0)};
    std::string out;
    for (const char* kind : {"Machinist", "Apprentice"})
        for (auto& c : g->entities)
            if (c->isKind(ent::EntityKind::ENpc) && c->kind.name == rt::String(kind) && c->sprite && c->sprite->anim) {
                play::Box b = inWindow(*c->sprite->anim, *g->sfx);
                bool in = b.x0 >= screen.x0 && b.y0 >= screen.y0 && b.x1 <= screen.x1 && b.y1 <= screen.y1;
                out += std::string(kind) + (in ? " seen" : " off") + (shown && b.meets(hand) ? " under the hand" : "") + "; ";
            }
    return out + (shown ? "pad" : "no pad");
}

// The speaker of the open speech box: "<name>", with " portrait" when the box shows one.
std::string speakerWatch() {
    Game* g = Game::inst.get();
    if (g && g->ui)
        for (auto& w : g->ui->windows)
            if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d->speaker.name.utf8() + (d->speaker.portrait ? " portrait" : "");
    return "-";
}

}  // namespace

// New game from the title, as a player first meets the game at 1280 x 720: the intro slideshow plays
// first, its three scenes each typing its captions in the letterbox bar, every line of the texts'
// "intro" group once and in order, until it ends by itself. Then the yard of MagiMachines and the
// opening cutscene: Old Ferro comes down from the workshop and Lina over from the pond, one beside
// the hero on each side, in the view, and each speaks with a portrait; the player, who taps the
// screen (the mouse plays as a finger), sees the touch pad's hand button clear of both. The time
// machine throws the hero into the present, in the house of the first village, where Deza wakes
// him (three more lines) and the chapter's flag is set. The statue's scene slides its layers down
// to the end: its sky still fills the band under the top bar, where nothing behind the slideshow
// shows.
TEST(PlayTestAdventure, NewGamePlaysTheIntroThenTheYardSceneAndWakesUpInTheHouse) {
    Scenario s;
    const int frames = MENU + 5800;
    s.throughTitle().screen(1280, 720).frames(frames).watch("level", levelWatch).watch("story", [] {
        return std::string(seenCutscene("MagiMachines_pre") ? "pre " : "") +
               (levelFlag("FirstVillageInterior", "introDone") ? "introDone" : "");
    });
    s.watch("slides", [] { return slideshow() ? std::to_string(slideshow()->step) : std::string("-"); });
    s.watch("caption", [] { return slideshow() && slideshow()->curText ? slideshow()->curText->text.utf8() : std::string("-"); });
    s.watch("lines", introLines).watch("yard", yardWatch).watch("speaker", speakerWatch);
    press(s, MENU + 5, SDLK_RETURN);   // New game
    press(s, MENU + 15, SDLK_RETURN);  // slot 0 (empty)
    press(s, MENU + 25, SDLK_RETURN);  // the first mode
    // A finger on the screen while the slideshow plays (it reads no input): the touch pad shows.
    s.fingerDown(MENU + 4000, 0.5f, 0.3f).fingerUp(MENU + 4004, 0.5f, 0.3f);
    // Each line read by a tap on the box: a tap shows a page whole, the next closes it.
    for (int f = MENU + 4100; f < frames - 10; f += 30) s.fingerDown(f, 0.5f, 0.85f).fingerUp(f + 3, 0.5f, 0.85f);
    s.screenshot(MENU + 800, "forest").screenshot(MENU + 2700, "armies").screenshot(MENU + 4640, "statue");
    s.screenshot(MENU + 5050, "ferro").screenshot(MENU + 5130, "lina");
    auto r = play::play(s);
    auto& level = r.watches["level"];
    ASSERT_EQ(level.size(), size_t(frames)) << r.text();
    int inYard = -1, inHouse = -1, shown = -1, ended = -1;
    auto& slides = r.watches["slides"];
    for (int i = 0; i < frames; i++) {
        if (inYard < 0 && level[size_t(i)] == "MagiMachines 3") inYard = i;
        if (inHouse < 0 && level[size_t(i)] == "FirstVillageInterior 1") inHouse = i;
        if (shown < 0 && slides[size_t(i)] != "-") shown = i;
        if (shown >= 0 && ended < 0 && slides[size_t(i)] == "-") ended = i;
    }
    std::printf("yard at frame %d, slideshow %d to %d, house at frame %d\n", inYard, shown, ended, inHouse);
    ASSERT_GE(inYard, 0) << r.text();
    ASSERT_GT(inHouse, inYard) << r.text();
    // The slideshow over the yard from its first frames, its scenes in order, and gone before the
    // house.
    ASSERT_GE(shown, inYard);
    EXPECT_LE(shown, inYard + 10);
    ASSERT_GT(ended, shown);
    EXPECT_LT(ended, inHouse);
    std::string scenes;
    for (int i = shown; i < ended; i++)
        if (scenes.empty() || scenes.back() != slides[size_t(i)][0]) scenes += slides[size_t(i)];
    EXPECT_EQ(scenes, "123");
    // Every caption typed whole, once, in order, by its scene: two lines a scene.
    std::vector<std::string> typed;
    std::string shownBy;
    auto& caption = r.watches["caption"];
    for (int i = shown + 1; i < ended; i++) {
        const std::string& c = caption[size_t(i)];
        if (c == caption[size_t(i) - 1] || c.empty() || c == "-") continue;
        if (!typed.empty() && c.rfind(typed.back(), 0) == 0) typed.back() = c;
        else typed.push_back(c), shownBy += slides[size_t(i)];
    }
    std::string want = r.watches["lines"][size_t(shown)], got;
    for (auto& t : typed) got += (got.empty() ? "" : "|") + t;
    EXPECT_EQ(got, want);
    EXPECT_EQ(shownBy, "112233");
    // The yard's lines: Ferro's and Lina's each with a portrait, each speaker in the view and clear
    // of the hand button, which shows.
    std::string ferro, lina;
    auto& speaker = r.watches["speaker"];
    auto& yard = r.watches["yard"];
    for (int i = ended; i < inHouse; i++) {
        const std::string& who = speaker[size_t(i)];
        if (who.rfind("Old Ferro", 0) == 0 && ferro.empty()) ferro = who + " | " + yard[size_t(i)];
        if (who.rfind("Lina", 0) == 0 && lina.empty()) lina = who + " | " + yard[size_t(i)];
    }
    EXPECT_EQ(ferro, "Old Ferro portrait | Machinist seen; Apprentice seen; pad");
    EXPECT_EQ(lina, "Lina portrait | Machinist seen; Apprentice seen; pad");
    EXPECT_EQ(r.watches["story"][size_t(inHouse)], "pre ");
    EXPECT_EQ(r.watches["story"].back(), "pre introDone");
    // The statue's scene near its end: under the top bar, on the left, the sky's blue, not the HUD's
    // panel of the yard behind the slideshow.
    for (auto& p : r.pictures)
        if (p.label == "statue") {
            EXPECT_EQ(slides[size_t(p.frame)], "3");
            int barH = int(std::ceil((1080 - 865) * 0.5) * p.height / 1080.0);
            for (int x : {20, 60, 120, 200})
                EXPECT_TRUE(play::near(p.at(x, barH + 12), 0x304060FF, 16)) << x << ": " << std::hex << p.at(x, barH + 12);
        }
}

namespace {

// The title's main menu: "<entry>[ greyed]" for each entry, the selected one marked "*"; "-" when
// no title shows, "game" while a game runs.
std::string titleMenu() {
    if (Game::inst) return "game";
    ui::Title* t = ui::Title::current;
    if (!t || !t->inMainMenu) return "-";
    std::string out;
    for (size_t i = 0; i < t->texts.size(); i++)
        out += (i ? ", " : "") + std::string(int(i) == t->choice ? "*" : "") + t->texts[i].t->text.utf8() +
               (t->texts[i].callb ? "" : " greyed");
    return out;
}

}  // namespace

// A run that began with no save: a new game in the empty first slot, whose hero walks over the
// yard's checkpoint, which saves it. By keys, the pause menu, its settings page, "Back to the
// title" and yes: the title comes back without its logos, its main menu offers "Load game" for the
// save made in this run and selects it (it was greyed, as if the save were gone); confirm, the
// slot, and the game goes on in the yard where the save left it.
TEST(PlayTestAdventure, LoadGameAfterBackToTheTitleInARunThatBeganWithNoSave) {
    constexpr int PAUSE = 80;
    const int frames = PAUSE + 600;
    Scenario s;
    s.screen(480, 270).frames(frames).watch("level", levelWatch).watch("menu", titleMenu);
    s.watch("slot", [] {
        FILE* f = std::fopen(hxd::Save::savePath(State::slotPath(0)).utf8().c_str(), "rb");
        if (f) std::fclose(f);
        return std::string(f ? "saved" : "empty");
    });
    // From the new game's place, a step left and down the road onto the checkpoint (7, 11).
    s.keyDown(10, SDLK_LEFT).keyUp(24, SDLK_LEFT).keyDown(26, SDLK_DOWN).keyUp(52, SDLK_DOWN);
    s.call(PAUSE - 5, [] { Game::inst->state->menu = 0; });
    press(s, PAUSE, SDLK_p);         // the pause menu, on its first page
    press(s, PAUSE + 4, SDLK_LEFT);  // the settings page
    for (int f : {PAUSE + 30, PAUSE + 34, PAUSE + 38}) press(s, f, SDLK_DOWN);  // its last line, "Back to the title"
    press(s, PAUSE + 42, SDLK_RETURN);  // "Leave the game?"
    for (int f : {PAUSE + 55, PAUSE + 65}) press(s, f, SDLK_RETURN);  // its line shown whole, then the answers
    press(s, PAUSE + 85, SDLK_RETURN);  // yes, the answer offered first
    press(s, PAUSE + 320, SDLK_RETURN);  // "Load game", selected
    press(s, PAUSE + 330, SDLK_RETURN);  // slot 0
    auto r = play::play(s);
    auto& menu = r.watches["menu"];
    auto& level = r.watches["level"];
    ASSERT_EQ(menu.size(), size_t(frames)) << r.text();
    EXPECT_EQ(r.watches["slot"][4], "empty");
    EXPECT_EQ(r.watches["slot"][PAUSE - 1], "saved") << "the checkpoint saved nothing";
    EXPECT_EQ(level[PAUSE - 1], "MagiMachines 3");
    // The main menu back, with the save of this run to load.
    std::string shown;
    for (int f = PAUSE + 90; f < PAUSE + 320 && shown.empty(); f++)
        if (menu[size_t(f)] != "-" && menu[size_t(f)] != "game") shown = menu[size_t(f)];
    EXPECT_EQ(shown.rfind("New game, *Load game, Options", 0), 0u) << shown;
    EXPECT_EQ(menu[PAUSE + 319], shown);
    EXPECT_EQ(level.back(), "MagiMachines 3") << "the slot was not loaded";
    EXPECT_EQ(menu.back(), "game");
    std::printf("saved by frame %d; the main menu: %s\n", PAUSE - 1, shown.c_str());
}

namespace {

using chapters::FADE;
using chapters::LOAD;
using chapters::loadThroughTitle;
using chapters::writeChapter;

}  // namespace

namespace {

// One chapter's turn in a run: its state written to slot 0, the game back to the title, the slot
// loaded there, then random input.
constexpr int RANDOM = 600;  // frames of random input once loaded
using chapters::TURN;  // before the random input

struct ChapterCase {
    Step step;
    const char* level;  // "<level> <period>" as levelWatch says
    int random = RANDOM;
};
// One chapter of each style of the first part of the story, under random input (the chapter step
// cases, PlayTestAdventureChapters.<Step>, load every chapter and play it through): the top-down
// village, the platform sewers, the world map, and the futur's 3D Foreland.
const ChapterCase CHAPTERS[] = {
    {Step::Village, "FirstVillage 1"},
    {Step::Sewers, "Sewers 0"},
    {Step::DCamp, "WorldMap 0"},
    {Step::Futur, "Foreland 2"},
};

// Random presses for `frames` frames from `from`: a direction held for 10 frames (or none), now and
// then a swing of the sword or a confirm (which also talks and opens).
void randomInput(Scenario& s, int from, int frames, uint32_t seed) {
    const int32_t dirs[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN};
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x] { return (x = x * 1664525u + 1013904223u) >> 16; };
    for (int f = from; f + 10 <= from + frames; f += 10) {
        uint32_t r = next();
        if (r % 5 < 4) s.keyDown(f, dirs[r % 4]).keyUp(f + 9, dirs[r % 4]);
        uint32_t a = next() % 8;
        if (a == 0) s.keyDown(f + 2, SDLK_f).keyUp(f + 5, SDLK_f);
        if (a == 1 || a == 2) s.keyDown(f + 3, SDLK_g).keyUp(f + 6, SDLK_g);
    }
}

}  // namespace

namespace {

void placeHero(double x, double y, int dir) {
    Game& g = *Game::inst;
    g.hero->sprite->set_x(x);
    g.hero->sprite->set_y(y);
    if (auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get())) h->setDir(dir);
}

}  // namespace

// A chapter of each style, saved to slot 0 and loaded through the title (the game returns to the
// title in between, as the settings page does): its level loads in its period, and 600 frames of
// random input raise no failure. A chapter a process, on a small screen: nothing here reads a
// picture, and a frame drawn at the desktop's size costs several times more under the sanitizers
// on Mesa.
class PlayTestAdventureRandomInput : public testing::TestWithParam<int> {};

TEST_P(PlayTestAdventureRandomInput, LoadFromTheTitleAndStandRandomInput) {
    const ChapterCase& c = CHAPTERS[GetParam()];
    const int base = 5, frames = base + TURN + c.random + 5;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", levelWatch);
    Step step = c.step;
    loadThroughTitle(s, base, [step] { writeChapter(step); });
    randomInput(s, base + TURN, c.random, uint32_t(GetParam()));
    auto r = play::run(s);
    ASSERT_EQ(r.watches["level"].size(), size_t(frames)) << r.text();
    std::string loaded;
    int at = -1;
    for (int f = base + LOAD; f < frames && loaded.empty(); f++)
        if (r.watches["level"][size_t(f)] != "-") loaded = r.watches["level"][size_t(f)], at = f;
    EXPECT_EQ(loaded, c.level);
    EXPECT_LE(at, base + TURN);
    auto errors = errorsIn(r, 0, frames);
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    std::printf("chapter %d (%s) loaded: %s at frame %d, at the end: %s\n", GetParam(), c.level, loaded.c_str(), at,
                r.watches["level"].back().c_str());
    EXPECT_NE(r.status, -1) << r.crash;
}

INSTANTIATE_TEST_SUITE_P(Each, PlayTestAdventureRandomInput, testing::Range(0, int(std::size(CHAPTERS))));

}  // namespace adventure_play_test

namespace adventure_play_test {

namespace {

rt::Ref<ent::z::Mob> firstMob(const char* kind) {
    for (auto& f : Game::inst->fighters)
        if (auto* m = dynamic_cast<ent::z::Mob*>(f.get()); m && m->kindKey() == rt::String(kind)) return rt::Ref<ent::z::Mob>(m);
    return nullptr;
}

int itemCount(const char* kind) {
    int n = 0;
    for (auto& e : Game::inst->state->inventory)
        if (e.kind == rt::String(kind)) n += e.qty;
    return n;
}

// The slot file's length and the checkpoints it records in the first village.
std::string slotWatch() {
    std::string text;
    if (FILE* f = std::fopen(hxd::Save::savePath(State::slotPath(0)).utf8().c_str(), "rb")) {
        char b[4096];
        for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) text.append(b, n);
        std::fclose(f);
    }
    auto rec = Game::inst && Game::inst->state ? Game::inst->state->getLevel(rt::String("FirstVillage")) : nullptr;
    std::string checks;
    if (rec)
        for (int32_t c : rec->check) checks += std::to_string(c) + " ";
    return std::to_string(text.size()) + " checks " + checks;
}

}  // namespace

// The walk from the first village to the forest, each step by the player's keys once the hero
// stands where the step happens: Lina talks (the dialog closed by confirm), the chest gives its
// potion, the sword kills the rat (experience rises), a purse on the road is taken, the checkpoint
// writes the slot, and the east road's door leads into the forest.
// The walk reads no picture but the HUD's own pixels: on the small screen, where the HUD is drawn
// unzoomed (the README's picture of the village is PlayTestAdventure.TheVillageWithItsHud's).
TEST(PlayTestAdventure, WalkFromTheVillageToTheForest) {
    const int frames = 840;
    Scenario s;
    s.frames(frames)
        .screen(480, 270)
        .watch("level", levelWatch)
        .watch("lina", [] { return levelFlag("FirstVillage", "linaTalked") ? std::string("talked") : std::string("-"); })
        .watch("windows", [] { return Game::inst && Game::inst->heroApi && Game::inst->heroApi->isLocked() ? std::string("locked") : std::string("free"); })
        .watch("potions", [] { return Game::inst && Game::inst->state ? std::to_string(itemCount("GreenPotion")) : std::string("-"); })
        .watch("xp", [] { return Game::inst && Game::inst->state && Game::inst->state->level ? std::to_string(Game::inst->state->level->xp) : std::string("-"); })
        .watch("gold", [] { return Game::inst && Game::inst->state ? std::to_string(Game::inst->gold()) : std::string("-"); })
        .watch("rat", [] { return Game::inst && Game::inst->level ? std::string(firstMob("ZRat") ? "alive" : "dead") : std::string("-"); })
        .watch("slot", slotWatch)
        .watch("hud", [] {
            return Game::inst && Game::inst->ui ? std::to_string(Game::inst->ui->width) : std::string("-");
        })
        // The monsters' animations shown as a label because their sprites lack them.
        .watch("labels", [] {
            std::string out;
            if (Game::inst)
                for (auto& e : Game::inst->entities)
                    if (e->kind.tag == ent::EntityKind::EMob && e->sprite && e->sprite->dummyAnimText &&
                        e->sprite->dummyAnimText->parent)
                        out += e->kind.name.utf8() + ":" + e->sprite->dummyAnimText->text.utf8() + " ";
            return out;
        })
        .screenshot(172, "village");
    loadThroughTitle(s, 5, [] { writeChapter(Step::Village); });
    // Lina (6, 4), from below.
    s.call(170, [] { placeHero(6.5, 5.6, 1); });
    press(s, 175, SDLK_g);
    press(s, 215, SDLK_g);  // the line shown whole
    press(s, 230, SDLK_g);  // and closed
    // The chest (7, 6), from below; its item shows after the lid's animation and 1.5 s.
    s.call(250, [] { placeHero(7.5, 7.6, 1); });
    press(s, 255, SDLK_g);  // the item's pop-up closes by itself
    // The reception holds the hero through its receiving animation, the show and "getItemEnd".
    const int d = 60;
    // The rat, woken and brought before the hero, on his right.
    s.call(450 + d, [] {
        for (auto& e : std::vector<rt::Ref<ent::Entity>>(Game::inst->entities))
            if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get())) slot->wakeup(false);
    });
    s.call(455 + d, [] {
        placeHero(10.5, 9.9, 6);
        if (auto rat = firstMob("ZRat")) {
            rat->life = 1;
            rat->sprite->set_x(11.4);
            rat->sprite->set_y(9.9);
        }
    });
    s.keyDown(457 + d, SDLK_f).keyUp(460 + d, SDLK_f);
    // The hero walks over what the kill left.
    for (int f = 490 + d; f < 515 + d; f += 6)
        s.call(f, [] {
            Game& g = *Game::inst;
            for (auto& e : g.entities)
                if (e->kind.tag == ent::EntityKind::EDrop) {
                    g.hero->sprite->set_x(e->sprite->x);
                    g.hero->sprite->set_y(e->sprite->y);
                    return;
                }
        });
    // The purse on the road (13, 6), taken facing it; its announcement read.
    s.call(520 + d, [] { placeHero(12.5, 6.9, 6); });
    press(s, 525 + d, SDLK_g);
    press(s, 550 + d, SDLK_g);
    // The checkpoint (16, 6), and the save's tutorial read.
    s.call(570 + d, [] { placeHero(16.5, 6.9, 6); });
    for (int f = 610 + d; f < 640 + d; f += 10) press(s, f, SDLK_g);
    // East along the road, through the door at (19, 5).
    s.call(650 + d, [] { placeHero(17.5, 5.9, 6); });
    s.keyDown(655 + d, SDLK_RIGHT).keyUp(710 + d, SDLK_RIGHT);
    // Every monster of the forest woken: each has the animations it plays.
    s.call(740 + d, [] {
        for (auto& e : std::vector<rt::Ref<ent::Entity>>(Game::inst->entities))
            if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get())) slot->wakeup(false);
    });
    auto r = play::run(s);
    auto& level = r.watches["level"];
    ASSERT_EQ(level.size(), size_t(frames)) << r.text();
    EXPECT_TRUE(errorsIn(r, 0, frames).empty()) << r.text();
    auto& w = r.watches;
    std::printf("loaded: %s | talk %s->%s (hero %s while talking, %s after) | potions %s->%s | rat %s->%s, xp %s->%s | gold %s->%s->%s | slot %s -> %s | level %s\n",
                level[170].c_str(), w["lina"][174].c_str(), w["lina"][249].c_str(), w["windows"][200].c_str(),
                w["windows"][249].c_str(), w["potions"][254].c_str(), w["potions"][449].c_str(), w["rat"][456 + d].c_str(),
                w["rat"][519 + d].c_str(), w["xp"][456 + d].c_str(), w["xp"][519 + d].c_str(), w["gold"][519 + d].c_str(),
                w["gold"][569 + d].c_str(), w["gold"][frames - 1].c_str(), w["slot"][569 + d].c_str(), w["slot"][649 + d].c_str(),
                level.back().c_str());
    EXPECT_EQ(level[170], "FirstVillage 1");
    // The village with the HUD: the status panel at (0, 5), a pixel of its background, and the
    // village's grass at the bottom left corner.
    play::SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px && r.pictures.size() == 1u) << r.text();
    auto& p = r.pictures[0];
    EXPECT_EQ(play::hudPixel(p, std::stoi(w["hud"][172]), 51, 5 + 18), sheet.at(51, 35 + 18));
    std::printf("bottom left pixel %08x\n", p.at(4, p.height - 4));
    // The woods east and south of the village fill the view: no pixel of the level's background
    // colour, which shows past the map's edge, on the picture's right column or bottom row.
    int past = 0;
    for (int y = 0; y < p.height; y++) past += p.at(p.width - 1, y) == 0x5A8040FFu;
    for (int x = 0; x < p.width; x++) past += p.at(x, p.height - 1) == 0x5A8040FFu;
    EXPECT_EQ(past, 0) << "pixels past the village's edge";
    // Talk: the flag of the line, the hero held while the dialog shows and free once confirmed.
    EXPECT_EQ(w["lina"][174], "-");
    EXPECT_EQ(w["lina"][249], "talked");
    EXPECT_EQ(w["windows"][200], "locked");
    EXPECT_EQ(w["windows"][249], "free");
    // Chest: one potion more.
    EXPECT_EQ(std::stoi(w["potions"][449]), std::stoi(w["potions"][254]) + 1);
    // Sword: the rat dies, and experience rises as the hero takes what it left.
    EXPECT_EQ(w["rat"][456 + d], "alive");
    EXPECT_EQ(w["rat"][519 + d], "dead");
    EXPECT_GT(std::stoi(w["xp"][519 + d]), std::stoi(w["xp"][456 + d]));
    // Purse: 20 gold.
    EXPECT_EQ(std::stoi(w["gold"][569 + d]), std::stoi(w["gold"][519 + d]) + 20);
    std::printf("gold before the kill %s, after the pick-ups %s\n", w["gold"][456 + d].c_str(), w["gold"][519 + d].c_str());
    // Checkpoint: the slot written again, with the checkpoint's cell (16 + 6 x 30).
    EXPECT_EQ(w["slot"][569 + d].find("196 "), std::string::npos);
    EXPECT_NE(w["slot"][649 + d].find("checks 196 "), std::string::npos) << w["slot"][649 + d];
    EXPECT_NE(w["slot"][649 + d].substr(0, w["slot"][649 + d].find(' ')), w["slot"][569 + d].substr(0, w["slot"][569 + d].find(' ')));
    // Door: the forest of the present.
    EXPECT_EQ(level.back(), "Forest 1");
    EXPECT_EQ(w["labels"][frames - 1], "");
}

// The first village with the HUD, for the README: the hero by Lina, the status panel at (0, 5) (a
// pixel of its background) over the village. Started straight in the chapter, on half the
// desktop's size each way (the camera shows what it shows at the default size).
TEST(PlayTestAdventure, TheVillageWithItsHud) {
    const int frames = 40;
    Scenario s;
    s.frames(frames)
        .halfScreen()
        .atChapter(Step::Village)
        .watch("level", levelWatch)
        .watch("hud", [] { return Game::inst && Game::inst->ui ? std::to_string(Game::inst->ui->width) : std::string("-"); })
        .call(30, [] { placeHero(6.5, 5.6, 1); })
        .screenshot(frames - 1, "village");
    auto r = play::play(s);
    ASSERT_EQ(r.watches["level"].size(), size_t(frames)) << r.text();
    EXPECT_EQ(r.watches["level"].back(), "FirstVillage 1");
    play::SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px && r.pictures.size() == 1u) << r.text();
    auto& p = r.pictures[0];
    EXPECT_EQ(play::hudPixel(p, std::stoi(r.watches["hud"].back()), 51, 5 + 18), sheet.at(51, 35 + 18));
}

// A save made in a level (the jail, the hero moved, gold, life and flags changed) loads back in a
// new process, through the title, to the same level, position as saving rounds it, life, gold and
// flags.
TEST(PlayTestAdventure, ASaveLoadsBackInANewProcess) {
    auto first = play::play(Scenario().screen(480, 270).frames(40).atChapter(Step::Jail).call(20, [] {
        Game& g = *Game::inst;
        placeHero(8.37, 6.61, 6);
        g.state->gold = 321;
        g.logic->setFlag(rt::String("barsOpen"));
        if (!g.state->globalFlags) g.state->globalFlags = rt::create<rt::StringMap>();
        g.state->globalFlags->set(rt::String("sampleRun"), rt::Value(true));
        g.save(true);
    }));
    auto it = first.documents.find("Qornval20.sav");
    ASSERT_NE(it, first.documents.end()) << first.text();
    std::string text = it->second;
    Scenario s;
    s.screen(480, 270).frames(5 + LOAD + FADE + 10).watch("level", levelWatch).watch("bars", [] {
        return levelFlag("Jail", "barsOpen") ? std::string("open") : std::string("-");
    });
    loadThroughTitle(s, 5, [text] {
        FILE* f = std::fopen(hxd::Save::savePath(State::slotPath(0)).utf8().c_str(), "wb");
        if (!f) rt::throwError("cannot write the slot");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    });
    auto second = play::play(s);
    ASSERT_TRUE(first.facts.hero && second.facts.hero) << first.text() << second.text();
    EXPECT_EQ(second.facts.level, std::optional<std::string>("Jail"));
    EXPECT_EQ(first.facts.level, second.facts.level);
    // Saving keeps quarters of a cell, truncated.
    EXPECT_DOUBLE_EQ(second.facts.hero->x, 8.25);
    EXPECT_DOUBLE_EQ(second.facts.hero->y, 6.5);
    EXPECT_EQ(second.facts.gold, std::optional<int32_t>(321));
    EXPECT_EQ(first.facts.life, second.facts.life);
    EXPECT_EQ(first.facts.flags, second.facts.flags);
    ASSERT_TRUE(second.facts.flags);
    EXPECT_EQ(second.facts.flags->count("sampleRun"), 1u);
    EXPECT_EQ(second.watches["bars"].back(), "open");
}

// Title, game, title, game: the adventure's slot loaded twice from the title (the game in between
// back to the title, as the settings page sends it): at the same step after each load, the second
// game holds as many objects and entities as the first (the game left behind is freed).
TEST(PlayTestAdventure, TitleGameTitleGameLeavesTheObjectsAsBefore) {
    constexpr int CYCLE = 200;
    const int frames = 5 + 2 * CYCLE + 5;
    Scenario s;
    s.frames(frames).screen(480, 270).watch("level", levelWatch).watch("objects", [] {
        return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount());
    });
    for (int k = 0; k < 2; k++) loadThroughTitle(s, 5 + k * CYCLE, [] { writeChapter(Step::Village); });
    auto r = play::play(s);
    auto& w = r.watches["objects"];
    auto& level = r.watches["level"];
    ASSERT_EQ(w.size(), size_t(frames)) << r.text();
    // The least counts over the last 30 frames of a game (effects come and go meanwhile).
    auto settled = [&](int end) {
        long objects = -1, entities = -1;
        for (int f = end - 30; f < end; f++) {
            if (level[size_t(f)] != "FirstVillage 1") return "not in the village at " + std::to_string(f);
            long o = 0, e = 0;
            if (std::sscanf(w[size_t(f)].c_str(), "%ld %ld", &o, &e) != 2) return "no count at " + std::to_string(f);
            if (objects < 0 || o < objects) objects = o;
            if (entities < 0 || e < entities) entities = e;
        }
        return std::to_string(objects) + " objects, " + std::to_string(entities) + " entities";
    };
    std::string first = settled(5 + CYCLE), second = settled(5 + 2 * CYCLE);
    std::printf("first game: %s; second game: %s; at the title between: %s\n", first.c_str(), second.c_str(),
                w[size_t(5 + CYCLE + LOAD - 1)].c_str());
    EXPECT_NE(first.find(" objects"), std::string::npos) << first;
    // The village's woodland creatures throw and fly at random moments, so the second game may
    // hold a few objects fewer than the first at the same step; never more.
    long o1 = 0, e1 = 0, o2 = 0, e2 = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "%ld objects, %ld", &o1, &e1), 2) << first;
    ASSERT_EQ(std::sscanf(second.c_str(), "%ld objects, %ld", &o2, &e2), 2) << second;
    EXPECT_LE(o2, o1) << second << " after " << first;
    EXPECT_LE(e2, e1) << second << " after " << first;
    EXPECT_EQ(level[size_t(5 + CYCLE + LOAD - 1)], "-");  // the title between the games
}

}  // namespace adventure_play_test

namespace adventure_play_test {

// The comparison of a live record with the next step's ready-made state: the state of a step is
// short of nothing against itself; against the next step, it lacks just what that step gives.
TEST(PlayTestChapterSteps, TheLiveRecordIsComparedOnWhatTheNextStepGives) {
    Scenario s;
    auto against = [](Step have, Step next) { return chapters::shortOf(*State::get(have), next); };
    s.frames(3).screen(480, 270)
        .watch("self", [against] { return against(Step::Capital, Step::Capital) + "|" + against(Step::End, Step::End); })
        .watch("forest2", [against] { return against(Step::Forest, Step::Forest2); })
        .watch("pcapital", [against] { return against(Step::MagiIsland, Step::PCapital); })
        .watch("demonia6", [against] { return against(Step::Demonia5, Step::Demonia6); });
    auto r = play::run(s);
    ASSERT_EQ(r.watches["self"].size(), 3u) << r.text();
    EXPECT_EQ(r.watches["self"].back(), "|");
    EXPECT_EQ(r.watches["forest2"].back(),
              "period 0 (is 1); flag Forest.firstTime true (is none); global flag saveTuto true (is none); "
              "name Hero Hero (is none); team [Deza] (is [])");
    // A removed flag, a new cutscene, an item, the team.
    std::string pc = r.watches["pcapital"].back();
    for (const char* part : {"level Capital (is MagiIsland)", "period 1 (is 2)", "flag MagiIsland.bigBoat removed (is true)",
                             "cutscene MagiIsland_futurToPresent true (is none)", "item Boat (is not held)", "team [Deza,Rariza]"})
        EXPECT_NE(pc.find(part), std::string::npos) << part << " in " << pc;
    EXPECT_EQ(r.watches["demonia6"].back(),
              "level Demonia6 (is Demonia5); troops Catapult 1 (is 0); troops Demon 1 (is 0); troops Fame 3407 (is 2701)");
}

}  // namespace adventure_play_test
