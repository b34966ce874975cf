// Play-tests of the title screen in the real program, passed as a player does: the logos (about
// 640 frames), the main menu at its colours, a new game on an empty slot that enters the first
// chapter's level with slot and mode set, a slot saved by one run loaded in the next, and the
// question over a saved slot answered each way.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/InputData.h"
#include "game/Vector2.h"
#include "game/CloudSave.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "hxd/Save.h"
#include "hxd/fmt/pak/Writer.h"
#include "game/SceneView.h"
#include "game/WaitEvent.h"
#include "ui/UI.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Font.h"
#include "h2d/Text.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "sdl/Window.h"
#include "ui/Intro.h"
#include "ui/Title.h"

namespace title_play_test {

using play::Scenario;

namespace {

// The logos, the game logo and the flash are over by then.
constexpr int MENU = 660;
constexpr int OPEN = MENU + 60;  // the configuration page opened at MENU + 2 is shown by then

std::string titleWatch() {
    ui::Title* t = ui::Title::current;
    if (!t) return "none";
    return "step " + std::to_string(t->step) + " choice " + std::to_string(t->choice) + " entries " +
           std::to_string(t->texts.size());
}

std::string gameWatch() {
    if (!Game::inst || !Game::inst->state) return "none";
    auto& s = *Game::inst->state;
    return "slot " + (s.saveIndex ? std::to_string(*s.saveIndex) : std::string("-")) + " mode " +
           (s.gameMode ? std::to_string(*s.gameMode) : std::string("-"));
}

// Runs the scenario, which fails the test for each problem.
play::Report playGame(const Scenario& s) { return play::run(s); }

// A press of a key over two frames.
Scenario& press(Scenario& s, int frame, int32_t sym) { return s.keyDown(frame, sym).keyUp(frame + 2, sym); }

// Where the first entry's text begins, in window pixels: "x y".
std::string firstEntry() {
    ui::Title* t = ui::Title::current;
    auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
    if (!t || !scene || t->texts.empty() || !t->texts[0].t) return "";
    int winW = 0, winH = 0;
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    if (w) SDL_GL_GetDrawableSize(w, &winW, &winH);
    double k = scene->width ? double(winW) / scene->width : 1;
    auto& e = *t->texts[0].t;
    return std::to_string(int((t->cont->x + e.x - 4) * k)) + " " + std::to_string(int((t->cont->y + e.y) * k + 6));
}

// Each main-menu entry's button frame in window pixels, "x y w h" separated by ";", laid out as the
// title lays a button around its text (15 wider and 5 taller than the text, 3 above its middle).
std::string entryFrames() {
    ui::Title* t = ui::Title::current;
    auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
    if (!t || !scene) return "";
    int winW = 0, winH = 0;
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    if (w) SDL_GL_GetDrawableSize(w, &winW, &winH);
    double k = scene->width ? double(winW) / scene->width : 1;
    std::string out;
    for (auto& e : t->texts) {
        if (!e.t) continue;
        double tw = e.t->get_textWidth() * e.t->scaleX, th = e.t->get_textHeight() * e.t->scaleY;
        double fw = int(tw + 15), fh = int(th + 5);
        double fx = t->cont->x + e.t->x + tw * 0.5 - fw * 0.5, fy = t->cont->y + e.t->y + th * 0.5 - fh * 0.5 - 3;
        out += std::to_string(int(fx * k)) + " " + std::to_string(int(fy * k)) + " " + std::to_string(int(fw * k)) + " " +
               std::to_string(int(fh * k)) + ";";
    }
    return out;
}

}  // namespace

// The program opens on the title: after the logos the main menu shows over the sky, with the game
// logo and the entries' button frames in their colours; the title is in its menu step and the
// selection is on "New game" (no save yet).
//
// A cloud synchronisation that ends while the main menu shows rebuilds it: a slot that arrived
// with it enables "Load game", which the rebuilt menu selects.
TEST(PlayTestTitle, OpensOnTheMainMenuWhichACloudSyncRebuilds) {
    auto r = play::play(Scenario()
                            .throughTitle()
                            .halfScreen()  // the gallery's size
                            .frames(MENU + 6)
                            .screenshot(MENU)
                            .watch("title", titleWatch)
                            .watch("entry", firstEntry)
                            .watch("frames", entryFrames)
                            .call(MENU + 2, [] {
                                rt::Ref<State> st = State::get(Step::Pre);
                                st->saveIndex = 1;
                                hxd::Save::save(rt::Value(st), State::slotPath(1));
                                CloudSave::reset();  // the slots are read again, as a synchronisation brings them
                                ui::Title::current->onCloudSynced();
                            }));
    auto& w = r.watches["title"];
    ASSERT_EQ(w.size(), size_t(MENU + 6)) << r.text();
    EXPECT_EQ(w[MENU + 3], "step 2 choice 1 entries 4");
    EXPECT_EQ(w[5].substr(0, 6), "step 0");
    EXPECT_EQ(w[MENU], "step 2 choice 0 entries 4");  // signed in: achievements too
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& p = r.pictures[0];
    // Sky blue in the top-left corner (the sky pales toward the horizon), and the game logo's
    // golden letters about the top centre.
    uint32_t sky = p.at(20, 20);
    int red = int(sky >> 24), green = int(sky >> 16 & 255), blue = int(sky >> 8 & 255);
    EXPECT_TRUE(blue > 180 && blue > green + 40 && green > red) << std::hex << sky;
    int gold = 0;
    for (int y = p.height / 12; y < p.height / 4; y++)
        for (int x = p.width * 3 / 8; x < p.width * 5 / 8; x++)
            gold += play::near(p.at(x, y), 0xF0C020FF, 24);
    EXPECT_GT(gold, p.width * p.height / 400) << "the logo's letters";
    // The first entry's button frame, just left of its text.
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(r.watches["entry"][MENU].c_str(), "%d %d", &x, &y), 2) << r.watches["entry"][MENU];
    EXPECT_TRUE(play::near(p.at(x, y), 0xE8D8B0FF)) << std::hex << p.at(x, y) << " at " << std::dec << x << "," << y;
    // Every entry's label lies inside its button, descenders included: its colour (or the
    // disabled grey) shows inside the frame and nowhere in the eight rows under or over it.
    std::string frames = r.watches["frames"][MENU];
    int n = 0;
    for (size_t at = 0, end; (end = frames.find(';', at)) != std::string::npos; at = end + 1, n++) {
        int fx = 0, fy = 0, fw = 0, fh = 0;
        ASSERT_EQ(std::sscanf(frames.substr(at, end - at).c_str(), "%d %d %d %d", &fx, &fy, &fw, &fh), 4) << frames;
        auto label = [&](int y0, int y1) {
            int c = 0;
            for (int yy = std::max(0, y0); yy < std::min(p.height, y1); yy++)
                for (int xx = std::max(0, fx); xx < std::min(p.width, fx + fw); xx++)
                    c += play::near(p.at(xx, yy), 0x5E3928FF, 4) || play::near(p.at(xx, yy), 0xA0A0A0FF, 4);
            return c;
        };
        EXPECT_GT(label(fy, fy + fh), 0) << "entry " << n;
        EXPECT_EQ(label(fy + fh, fy + fh + 8), 0) << "under entry " << n;
        EXPECT_EQ(label(fy - 8, fy), 0) << "over entry " << n;
    }
    EXPECT_EQ(n, 4) << frames;
}

// New game, the empty slot 0, the first mode: the title fades out and the game enters the first
// chapter's level with slot 0 and mode 0; the title is gone.
TEST(PlayTestTitle, NewGameOnAnEmptySlotEntersTheFirstLevel) {
    Scenario s;
    s.throughTitle().screen(480, 270).frames(MENU + 240).watch("title", titleWatch).watch("game", gameWatch);
    press(s, MENU + 5, SDLK_RETURN);   // New game
    press(s, MENU + 15, SDLK_RETURN);  // slot 0 (empty)
    press(s, MENU + 25, SDLK_RETURN);  // the first mode
    auto r = playGame(s);
    auto& t = r.watches["title"];
    ASSERT_EQ(t.size(), size_t(MENU + 240)) << r.text();
    EXPECT_EQ(t[MENU + 10], "step 2 choice 0 entries 4");  // the slot page
    EXPECT_EQ(t[MENU + 20], "step 2 choice 0 entries 5");  // the mode page: three modes, back, description
    EXPECT_EQ(t[MENU + 30].substr(0, 6), "step 6");
    EXPECT_EQ(t.back(), "none");
    EXPECT_EQ(r.watches["game"].back(), "slot 0 mode 0");
    ASSERT_TRUE(r.facts.level) << r.text();
    EXPECT_EQ(*r.facts.level, "MagiMachines");
}

// A slot saved by one run (with 123 gold) is loaded by the next run through "Load game", which the
// menu selects first when a save exists.
TEST(PlayTestTitle, ASlotSavedByOneRunLoadsInTheNext) {
    auto first = playGame(Scenario().screen(480, 270).frames(20).call(10, [] {
        Game::inst->state->gold = 123;
        Game::inst->save(true);
    }));
    auto it = first.documents.find("Qornval20.sav");
    ASSERT_NE(it, first.documents.end()) << first.text();
    Scenario s;
    s.throughTitle().screen(480, 270).inSlot(0, it->second).frames(MENU + 240).watch("title", titleWatch).watch("game", gameWatch);
    press(s, MENU + 5, SDLK_RETURN);   // Load game (selected first)
    press(s, MENU + 15, SDLK_RETURN);  // slot 0
    auto r = playGame(s);
    auto& t = r.watches["title"];
    ASSERT_EQ(t.size(), size_t(MENU + 240)) << r.text();
    EXPECT_EQ(t[MENU], "step 2 choice 1 entries 4");
    EXPECT_EQ(t[MENU + 10], "step 2 choice 0 entries 4");
    EXPECT_EQ(t.back(), "none");
    EXPECT_EQ(r.watches["game"].back().substr(0, 6), "slot 0");
    ASSERT_TRUE(r.facts.level) << r.text();
    EXPECT_EQ(*r.facts.level, "MagiMachines");
    EXPECT_EQ(r.facts.gold.value_or(-1), 123);
}

namespace {

// The slot the question is asked over: a save of a level-3 hero with 123 gold.
const char* const SAVED =
    "cy5:Statey12:currentLevely12:MagiMachinesy11:currentTimei3y5:heroXd8.5y5:heroYd9.9y4:goldi123y5:leveloy5:leveli3gy9:saveIndexzg";

// The open question's text, its height on the window in pixels, and which answer the cursor is on:
// "<text> <height>px <yes|no>", or "-" while none is open.
std::string question() {
    ui::Title* t = ui::Title::current;
    auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
    if (!t || !scene || t->step != 99 || !t->tno || !t->tno->parent) return "-";
    auto* box = t->tno->parent;
    h2d::HtmlText* q = box->numChildren() > 0 ? dynamic_cast<h2d::HtmlText*>(box->getChildAt(0).get()) : nullptr;
    if (!q) return "?";
    int winW = 0, winH = 0;
    if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &winW, &winH);
    double k = scene->width ? double(winW) / scene->width : 1;
    int height = int(q->get_textHeight() * q->scaleY * box->scaleY * k);
    return q->text.utf8() + " " + std::to_string(height) + "px " + (t->askChoice ? "yes" : "no");
}

// Whether the slot's file still holds what it was given.
std::string slotFile() {
    FILE* f = std::fopen(hxd::Save::savePath(State::slotPath(0)).utf8().c_str(), "rb");
    if (!f) return "gone";
    std::string text;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text == SAVED ? "kept" : "changed";
}

}  // namespace

// "Erase this save?", the one question the title asks (New game on a slot that holds a save),
// answered by every key a player has: confirm on the default No at once (a tenth of a second after
// the box opens, while the closure that answers it is the one running), cancel, right then left back to No and confirm, each leaving the slot page with the save as it was;
// then right and confirm on Yes, which starts a new game in that slot. The question reads at the
// menu's size on a 1280 x 720 window.
TEST(PlayTestTitle, EraseThisSaveAnsweredEachWayByKeys) {
    constexpr int ASK = MENU + 30;  // each question opens at ASK + 30 * n
    const struct {
        std::vector<int32_t> keys;  // after the question opened, one every five frames
        const char* answer;
    } answers[] = {
        {{SDLK_RETURN}, "no"},
        {{SDLK_BACKSPACE}, "no"},
        {{SDLK_RIGHT, SDLK_LEFT, SDLK_RETURN}, "no"},
        {{SDLK_RIGHT, SDLK_RETURN}, "yes"},
    };
    constexpr int N = int(sizeof answers / sizeof answers[0]);
    const int END = ASK + 30 * N + 220;  // the title fades out over some 150 frames after Yes
    Scenario s;
    s.throughTitle().screen(1280, 720).inSlot(0, SAVED).frames(END);
    s.watch("title", titleWatch).watch("game", gameWatch).watch("question", question).watch("slot", slotFile);
    press(s, MENU + 5, SDLK_UP);       // New game (Load game is selected first)
    press(s, MENU + 10, SDLK_RETURN);  // the slot page, on the first empty slot
    press(s, MENU + 20, SDLK_UP);      // slot 0, which holds the save
    for (int n = 0; n < N; n++) {
        int at = ASK + 30 * n;
        press(s, at, SDLK_RETURN);  // "Erase this save?"
        int f = at + 6;
        for (int32_t k : answers[n].keys) press(s, f, k), f += 5;
    }
    s.screenshot(ASK + 30 * (N - 1) + 9, "question");  // Yes chosen, not yet confirmed
    auto r = play::play(s);
    auto& t = r.watches["title"];
    auto& q = r.watches["question"];
    ASSERT_EQ(t.size(), size_t(END)) << r.text();
    EXPECT_EQ(t[ASK - 2], "step 2 choice 0 entries 4");  // the slot page, on the saved slot
    for (int n = 0; n < N; n++) {
        int at = ASK + 30 * n;
        SCOPED_TRACE(n);
        // Open, on No, at the menu's size: the entries' letters are about 26 pixels high there.
        EXPECT_EQ(q[size_t(at + 4)].substr(0, 17), "Erase this\xC2\xA0save?");
        int height = 0;
        ASSERT_EQ(std::sscanf(q[size_t(at + 4)].c_str() + 17, " %dpx", &height), 1) << q[size_t(at + 4)];
        EXPECT_GE(height, 20) << q[size_t(at + 4)];
        EXPECT_NE(q[size_t(at + 4)].find(" no"), std::string::npos) << q[size_t(at + 4)];
        if (std::string(answers[n].answer) == "no") {
            // Closed, back on the slot page with the save kept.
            EXPECT_EQ(q[size_t(at + 28)], "-");
            EXPECT_EQ(t[size_t(at + 28)], "step 2 choice 0 entries 4");
            EXPECT_EQ(r.watches["slot"][size_t(at + 28)], "kept");
        }
    }
    int yes = ASK + 30 * (N - 1);
    EXPECT_NE(q[size_t(yes + 9)].find(" yes"), std::string::npos) << q[size_t(yes + 9)];
    EXPECT_EQ(t[size_t(yes + 20)].substr(0, 6), "step 6");
    // Yes: a new game in slot 0, the saved gold gone.
    EXPECT_EQ(t.back(), "none");
    EXPECT_EQ(r.watches["game"].back(), "slot 0 mode 1");  // the default mode, Normal
    ASSERT_TRUE(r.facts.level) << r.text();
    EXPECT_EQ(*r.facts.level, "MagiMachines");
    EXPECT_EQ(r.facts.gold.value_or(-1), 0);
    ASSERT_EQ(r.pictures.size(), 1u);
}

namespace {

// Where the repair button's plate is, in window pixels: "x y of WxH", then "shown" while shown.
std::string repairButton() {
    ui::Title* t = ui::Title::current;
    auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
    if (!t || !scene || !t->saveExtractorSprite) return "";
    int winW = 0, winH = 0;
    if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &winW, &winH);
    double k = scene->width ? double(winW) / scene->width : 1;
    auto b = t->saveExtractorSprite->getBounds();
    return std::to_string(int((b->xMin + b->xMax) * 0.5 * k)) + " " + std::to_string(int((b->yMin + b->yMax) * 0.5 * k)) +
           " of " + std::to_string(winW) + "x" + std::to_string(winH) + (t->saveExtractorSprite->visible ? " shown" : "");
}


// The slot file the repair tool is tried on.
const char* const SLOT = "cy5:Statey12:currentLevely12:MagiMachinesy11:currentTimei3y5:heroXd8.5y5:heroYd9.9y9:saveIndexzg";

// The repair code entered on the hidden touch zones, the repair button tapped, then "Move right"
// confirmed and the page left by `leave` (confirm on "Confirm and exit", or cancel).
play::Report repair(bool confirm) {
    Scenario s;
    s.throughTitle().halfScreen().inSlot(0, SLOT).frames(MENU + 120).watch("title", titleWatch).watch("repair", repairButton);
    const float zone[3][2] = {{0.5f, 0.05f}, {0.03f, 0.5f}, {0.97f, 0.5f}};  // top, left, right
    const int code[] = {1, 2, 1, 2, 0, 0, 1, 1, 2};  // as ui::title_codes::REPAIR
    int f = MENU + 2;
    for (int m : code) {
        s.fingerDown(f, zone[m][0], zone[m][1], 3).fingerUp(f + 1, zone[m][0], zone[m][1], 3);
        f += 3;
    }
    s.fingerDown(f + 2, 0.9057f, 0.8667f, 4).fingerUp(f + 3, 0.9057f, 0.8667f, 4);  // the repair button
    f += 8;
    for (int i = 0; i < 2; i++, f += 4) press(s, f, SDLK_DOWN);
    press(s, f, SDLK_RETURN);  // Move right
    f += 4;
    if (confirm) {
        for (int i = 0; i < 6; i++, f += 4) press(s, f, SDLK_DOWN);
        press(s, f, SDLK_RETURN);  // Confirm and exit
    } else {
        press(s, f, SDLK_BACKSPACE);  // cancel
    }
    return play::play(s);
}

}  // namespace

// The repair tool moves the saved hero one tile right and writes the slot back on "Confirm and
// exit"; cancel takes "Cancel changes and exit" and leaves the file as it was. Both return to the
// main menu and empty the hidden input, which hides the repair button.
TEST(PlayTestTitle, RepairToolMovesTheHeroAndCancelLeavesTheSlot) {
    auto done = repair(true);
    auto& t = done.watches["title"];
    ASSERT_EQ(t.size(), size_t(MENU + 120)) << done.text();
    EXPECT_NE(done.watches["repair"][MENU + 30].find("shown"), std::string::npos) << done.text();
    EXPECT_EQ(done.watches["repair"].back().find("shown"), std::string::npos);
    EXPECT_EQ(t.back(), "step 2 choice 1 entries 4");  // the main menu, on "Load game"
    std::string saved = done.documents["Qornval20.sav"];
    EXPECT_NE(saved.find("y5:heroXd9.5"), std::string::npos) << saved;

    auto cancelled = repair(false);
    EXPECT_EQ(cancelled.watches["title"].back(), "step 2 choice 1 entries 4");
    EXPECT_EQ(cancelled.documents["Qornval20.sav"], SLOT);
}

}  // namespace title_play_test

namespace title_play_test {
namespace {

rt::Ref<ui::Intro> slides;

// Moves the intro's music (or its clock) to a position, which cues the next scene.
void cue(double seconds) {
    if (slides) slides->setPosition(seconds);
}

}  // namespace

// The slideshows on Mesa, at their layers' colours: the intro's forest (its sky behind the
// trees), the armies' scene, the statue's scene, then the ending's first scene. The letterbox
// bars are black.
TEST(PlayTestSlideshow, ScenesShowTheirPictures) {
    Scenario s;
    s.frames(720)
        .halfScreen()
        .call(30, [] {
            // The level's entities but the hero go: the base's monsters fail while their frames
            // load, which stops every frame's update and drawing.
            auto all = Game::inst->entities;
            for (auto& e : all)
                if (e && e.get() != static_cast<ent::Entity*>(Game::inst->hero.get())) e->remove();
            slides = rt::create<ui::Intro>(rt::Value(), [] {});
        })
        .screenshot(356, "forest")
        .call(360, [] { cue(29.3); })
        .screenshot(470, "armies")
        .call(475, [] { cue(50.5); })
        .screenshot(580, "statue")
        .call(585, [] {
            if (slides) slides->dispose();
            auto texts = rt::create<rt::Array>(), args = rt::create<rt::Array>();
            for (int i = 0; i < 7; i++) texts->push(rt::Value(rt::String("Words of the end")));
            args->push(rt::Value(texts));
            slides = rt::create<ui::Intro>(rt::Value(args), [] {});
        })
        .screenshot(700, "ending")
        .watch("step", [] { return slides ? std::to_string(slides->step) : std::string("-"); })
        .watch("caption", [] { return slides && slides->curText ? slides->curText->text.utf8() : std::string("-"); });
    auto r = play::run(s);
    ASSERT_EQ(r.pictures.size(), 4u) << r.text();
    auto& w = r.watches["step"];
    EXPECT_EQ(w[356], "1") << r.text();
    EXPECT_EQ(w[470], "2") << r.text();
    EXPECT_EQ(w[580], "3");
    EXPECT_EQ(w[700], "1");
    auto& forest = r.pictures[0];
    EXPECT_TRUE(play::near(forest.at(10, 10), 0x000000FF)) << std::hex << forest.at(10, 10);  // the top bar
    // The sky between the trees, right of the pine (the layers are wider than the screen, so that
    // none shows its end as they slide).
    EXPECT_TRUE(play::near(forest.at(forest.width * 73 / 100, forest.height * 3 / 10), 0x203050FF, 8))
        << std::hex << forest.at(forest.width * 73 / 100, forest.height * 3 / 10);
    // The ruined wall's layer reaches the screen's left edge: its stones there, not the sky behind.
    EXPECT_FALSE(play::near(forest.at(4, forest.height * 64 / 100), 0x26385BFF, 16))
        << std::hex << forest.at(4, forest.height * 64 / 100);
    auto& armies = r.pictures[1];
    // The music brought the armies before the forest's last line had faded (as a stall of the
    // game's clock does): the new scene began without it, and its own first line is not due yet.
    EXPECT_NE(r.watches["caption"][359], "") << r.text();
    EXPECT_EQ(r.watches["caption"][470], "") << r.text();
    int lit = 0;
    for (int y = armies.height * 91 / 100; y < armies.height * 99 / 100; y++)
        for (int x = 0; x < armies.width; x++) lit += (armies.at(x, y) >> 24) > 0x40;
    EXPECT_EQ(lit, 0) << "the bottom bar shows a caption";
    // The empire's army: its soldiers' blue across the middle of the screen.
    int army = 0;
    for (int y = armies.height / 2; y < armies.height * 6 / 10; y++)
        for (int x = armies.width / 3; x < armies.width * 2 / 3; x++) army += play::near(armies.at(x, y), 0x2040A0FF, 8);
    EXPECT_GT(army, armies.width * armies.height / 100) << "the empire's army";
    auto& statue = r.pictures[2];
    EXPECT_TRUE(play::near(statue.at(20, statue.height / 4), 0x304060FF, 8)) << std::hex << statue.at(20, statue.height / 4);
    auto& ending = r.pictures[3];
    // The first portrait's robe, below her collar.
    EXPECT_TRUE(play::near(ending.at(ending.width / 2, ending.height * 3 / 4), 0xE0A0C0FF, 8))
        << std::hex << ending.at(ending.width / 2, ending.height * 3 / 4);
    slides = nullptr;
}

// The ending's four scenes played through as the game plays them, with the game's seven lines:
// each scene types its captions in the bottom bar, every line once and in order, and no portrait
// shows behind another (the second scene's hero stands beside Ceres, not behind her, where his
// cape showed at both her sides and his tunic under her).
TEST(PlayTestSlideshow, TheEndingsScenesEachShowTheirCaptionAndNoPortraitBehindAnother) {
    static const char* const lines[] = {"One", "and two.", "Three.", "Four.", "Five.", "Six.", "Seven."};
    Scenario s;
    s.frames(2720)
        .halfScreen()
        .call(30, [] {
            auto all = Game::inst->entities;
            for (auto& e : all)
                if (e && e.get() != static_cast<ent::Entity*>(Game::inst->hero.get())) e->remove();
            auto texts = rt::create<rt::Array>(), args = rt::create<rt::Array>();
            for (const char* l : lines) texts->push(rt::Value(rt::String(l)));
            args->push(rt::Value(texts));
            slides = rt::create<ui::Intro>(rt::Value(args), [] {});
        })
        .screenshot(330, "first")
        .screenshot(1330, "second")
        .screenshot(2200, "third")
        .screenshot(2700, "fourth")
        .watch("step", [] { return slides ? std::to_string(slides->step) : std::string("-"); })
        .watch("caption", [] { return slides && slides->curText ? slides->curText->text.utf8() : std::string("-"); });
    auto r = play::run(s);
    ASSERT_EQ(r.pictures.size(), 4u) << r.text();
    auto& step = r.watches["step"];
    auto& caption = r.watches["caption"];
    ASSERT_EQ(step.size(), 2720u) << r.text();
    // The whole lines each scene typed, in the order shown.
    std::map<std::string, std::vector<std::string>> shown;
    for (size_t f = 1; f < caption.size(); f++)
        if (caption[f] != caption[f - 1] && !caption[f].empty()) {
            auto& seen = shown[step[f]];
            if (!seen.empty() && caption[f].rfind(seen.back(), 0) == 0) seen.back() = caption[f];
            else seen.push_back(caption[f]);
        }
    EXPECT_EQ(shown["1"], (std::vector<std::string>{"One and two.", "Three."})) << r.text();
    EXPECT_EQ(shown["2"], (std::vector<std::string>{"Four.", "Five."})) << r.text();
    EXPECT_EQ(shown["3"], (std::vector<std::string>{"Six."})) << r.text();
    EXPECT_EQ(shown["4"], (std::vector<std::string>{"Seven."})) << r.text();
    const char* scenes[] = {"1", "2", "3", "4"};
    for (size_t i = 0; i < r.pictures.size(); i++) {
        auto& p = r.pictures[i];
        EXPECT_EQ(step[size_t(p.frame)], scenes[i]) << p.label;
        // The caption in the bottom bar.
        int lit = 0;
        for (int y = p.height * 91 / 100; y < p.height * 99 / 100; y++)
            for (int x = 0; x < p.width; x++) lit += (p.at(x, y) >> 24) > 0x40;
        EXPECT_GT(lit, 4) << p.label << ": the bottom bar shows no caption";
    }
    // The second scene: the hero's cape and tunic on the left only, Ceres' robe on the right only.
    auto& two = r.pictures[1];
    int heroRight = 0, ceresLeft = 0, ceresRight = 0;
    for (int y = 0; y < two.height; y++)
        for (int x = 0; x < two.width; x++) {
            uint32_t c = two.at(x, y);
            bool hero = play::near(c, 0xC03030FF, 16) || play::near(c, 0x2A4A90FF, 16) || play::near(c, 0x3A6AC0FF, 16);
            bool ceres = play::near(c, 0xD090B0FF, 8);
            if (x >= two.width / 2) heroRight += hero, ceresRight += ceres;
            else ceresLeft += ceres;
        }
    EXPECT_EQ(heroRight, 0) << "the hero shows beside or under Ceres";
    EXPECT_EQ(ceresLeft, 0);
    EXPECT_GT(ceresRight, 400) << "Ceres' robe";
    slides = nullptr;
}

}  // namespace title_play_test

namespace title_play_test {
namespace {

// The adventure preset's controls as they stand: "type x y diameter" per control.
std::string explorationPreset() {
    auto it = Input::inputStateData.find(InputState::EXPLORATION);
    if (it == Input::inputStateData.end() || !it->second) return "none";
    std::string s;
    for (int i = 0; i < InputData::TYPES; i++)
        if (auto p = it->second->profile(InputType(i)))
            s += std::to_string(i) + " " + std::to_string(p->position->x) + " " + std::to_string(p->position->y) + " " +
                 std::to_string(p->diameter) + "; ";
    return s;
}

}  // namespace

// The touch-pad editor over the blurred title: opened from the configuration page and closed
// again without a touch, it leaves the preset exactly as it was (the page shows once the logo has
// slid off the screen). A drag moves the control it
// grabs, and closing stores the new place.
TEST(PlayTestTitle, TouchPadEditorKeepsThePresetAndStoresADrag) {
    Scenario s;
    s.throughTitle()
        .frames(OPEN + 60)
        .call(MENU + 2, [] { ui::Title::current->initConfigInputOptions(); })
        .watch("preset", explorationPreset)
        .call(OPEN + 6, [] { ui::Title::current->initVisualInputOptions(); })
        .screenshot(OPEN + 8, "editor")
        .call(OPEN + 10, [] { ui::Title::current->closeVisualInputOptions(); })
        .call(OPEN + 12, [] { ui::Title::current->initVisualInputOptions(); })
        .watch("editor", [] { return ui::Title::current && ui::Title::current->editor ? "open" : "closed"; });
    // A drag of the top control (its centre at 82.6 %, 30 % of the screen) to the left, clear of
    // its neighbours.
    s.fingerDown(OPEN + 20, 0.826f, 0.30f, 7).fingerMove(OPEN + 22, 0.70f, 0.30f, 7).fingerUp(OPEN + 24, 0.70f, 0.30f, 7);
    s.call(OPEN + 30, [] { ui::Title::current->closeVisualInputOptions(); });
    auto r = play::play(s);
    auto& p = r.watches["preset"];
    ASSERT_EQ(p.size(), size_t(OPEN + 60)) << r.text();
    EXPECT_EQ(r.watches["editor"][OPEN + 8], "open");
    EXPECT_EQ(r.watches["editor"][OPEN + 11], "closed");
    EXPECT_EQ(p[OPEN + 11], p[OPEN + 3]);  // opened and closed: unchanged
    // The drag moved the control about 12 % of the width to the left (finger points fall on whole
    // window pixels).
    EXPECT_NE(p[OPEN + 31].find("2 68.02"), std::string::npos) << p[OPEN + 31];
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& pic = r.pictures[0];
    EXPECT_TRUE(play::near(pic.at(pic.width / 2, pic.height / 3), 0x6080A8FF, 8)) << std::hex << pic.at(pic.width / 2, pic.height / 3);
    // The tip's lines at the bottom, in dark ink on the pale box: no white letters there.
    int white = 0;
    for (int y = pic.height * 8 / 9; y < pic.height * 49 / 50; y++)
        for (int x = pic.width * 3 / 10; x < pic.width * 7 / 10; x++) white += play::near(pic.at(x, y), 0xFFFFFFFF, 20);
    EXPECT_EQ(white, 0);
    // The tip's box stands whole above the screen's bottom edge: rows under its middle, above the
    // edge's last few, are the editor's background, as above the box.
    uint32_t above = pic.at(pic.width / 2, pic.height * 4 / 5);
    for (int y = pic.height - 10; y < pic.height - 4; y++)
        EXPECT_TRUE(play::near(pic.at(pic.width / 2, y), above, 8)) << y << ": " << std::hex << pic.at(pic.width / 2, y) << " under the tip";
}

}  // namespace title_play_test

namespace title_play_test {
namespace {

// The page on screen: its entries' texts, "|" between them.
std::string pageTexts() {
    ui::Title* t = ui::Title::current;
    if (!t) return "none";
    std::string out;
    for (auto& e : t->texts) out += (out.empty() ? "" : "|") + (e.t ? e.t->text.utf8() : std::string());
    return out;
}

// Each entry's label: whether its ink (the entries' brown or the grey of a line that cannot be
// chosen) shows inside its button frame, which stands whole inside the picture. Empty when every
// one does; otherwise the first that does not.
std::string labelsOnScreen(const play::Report::Picture& p, const std::string& frames) {
    int n = 0;
    for (size_t at = 0, end; (end = frames.find(';', at)) != std::string::npos; at = end + 1, n++) {
        int fx = 0, fy = 0, fw = 0, fh = 0;
        if (std::sscanf(frames.substr(at, end - at).c_str(), "%d %d %d %d", &fx, &fy, &fw, &fh) != 4) return "unreadable " + frames;
        std::string where = "entry " + std::to_string(n) + " (" + frames.substr(at, end - at) + ")";
        if (fx < 0 || fy < 0 || fx + fw > p.width || fy + fh > p.height) return where + " leaves the screen";
        int ink = 0;
        for (int y = fy; y < fy + fh; y++)
            for (int x = fx; x < fx + fw; x++) ink += play::near(p.at(x, y), 0x5E3928FF, 4) || play::near(p.at(x, y), 0xA0A0A0FF, 4);
        if (ink == 0) return where + " shows no label";
    }
    return n > 0 ? "" : "no entry";
}

}  // namespace

// A new player's first visit at 1280 x 720 on a fresh profile, by the keys: the window is titled
// with the game's name and carries its icon, the main menu shows the build tree's version; the
// main menu's "Achievements" opens the local game service's screen, the achievements four at a
// time, those earned marked; on "Options", the graphics entry names the quality in force (the
// lowest on a fresh profile: it read "High"), the first confirm on "Language: English" gives
// French, a step right on the graphics entry raises the quality a level and names it, then the
// music goes down a step on the sound page and the window is closed there. The next start comes up
// in French with that volume. Every entry of the pages shown stands whole on the screen.
TEST(PlayTestTitle, SettingsChangedOnOptionsOutliveAClosedWindow) {
    constexpr int END = MENU + 106;
    Scenario s;
    s.throughTitle().screen(1280, 720).frames(END);
    // Earned before: the first achievement, and half of a counted one.
    s.document("gameservice/achievements.dat", "QVMAP1\n3:lvl3:1009:pokerface2:50");
    s.watch("page", pageTexts).watch("frames", entryFrames).watch("title", titleWatch);
    s.watch("window", [] {
        if (sdl::Window::windows.empty() || !sdl::Window::windows[0]->win) return std::string("none");
        auto* w = sdl::Window::windows[0];
        return std::string(SDL_GetWindowTitle(w->win)) + " " + std::to_string(w->iconWidth) + "x" + std::to_string(w->iconHeight);
    });
    s.watch("version", [] {
        ui::Title* t = ui::Title::current;
        return t && t->version ? t->version->text.utf8() : std::string("-");
    });
    s.watch("settings", [] {
        auto get = [](const char* k) { return GameProps::Props->get(rt::String(k)).toString().utf8(); };
        return get("lang") + " " + get("musicVolume");
    });
    // The graphics settings in force: the quality level and two of the fields it sets.
    s.watch("gfx", [] {
        auto g = GameProps::Props->get(rt::String("gfx")).as<rt::Anon>();
        if (!g) return std::string("-");
        auto get = [&](const char* k) { return g->get(rt::String(k)).toString().utf8(); };
        return "mode " + get("mode") + " lowRes " + get("lowRes") + " fxaa " + get("fxaa");
    });
    press(s, MENU + 5, SDLK_DOWN);     // Options
    press(s, MENU + 11, SDLK_DOWN);    // Achievements
    press(s, MENU + 17, SDLK_RETURN);  // their screen, on "Next page"
    s.screenshot(MENU + 24, "achievements");
    press(s, MENU + 27, SDLK_RETURN);   // the second page
    press(s, MENU + 33, SDLK_ESCAPE);   // back to the main menu
    press(s, MENU + 39, SDLK_DOWN);     // Options
    press(s, MENU + 45, SDLK_RETURN);   // the options page
    s.screenshot(MENU + 52, "options");
    press(s, MENU + 55, SDLK_DOWN);     // Language: English
    press(s, MENU + 61, SDLK_RETURN);   // French, the page again on its first entry
    for (int f : {MENU + 67, MENU + 73}) press(s, f, SDLK_DOWN);  // language, graphics
    press(s, MENU + 79, SDLK_RIGHT);    // the next quality up
    press(s, MENU + 85, SDLK_DOWN);     // sound
    press(s, MENU + 91, SDLK_RETURN);   // the sound page
    press(s, MENU + 97, SDLK_LEFT);     // music 9
    s.quit(MENU + 103);                 // the window closed there
    auto r = play::play(s);
    auto& page = r.watches["page"];
    ASSERT_EQ(page.size(), size_t(MENU + 103)) << r.text();
    EXPECT_EQ(r.watches["window"][MENU], "Qornval 64x64");
    std::string version = r.watches["version"][MENU];
    EXPECT_EQ(version.rfind("v", 0), 0u) << version;
    EXPECT_NE(version.find(" (dev)"), std::string::npos) << version;  // a build tree's program
    // The achievements' screen: four to a page, the earned one in the entries' ink, the count
    // above them; the next page turns on confirm; cancel goes back.
    EXPECT_EQ(page[MENU + 24], "Earned: 1 of 38|Seasoned (earned)|The wide world|First hand|Steady hand (50%)|Next page (1/10)|Back");
    EXPECT_EQ(r.watches["title"][MENU + 24], "step 2 choice 5 entries 7");
    EXPECT_EQ(page[MENU + 30].substr(0, page[MENU + 30].find('|')), "Earned: 1 of 38");
    EXPECT_NE(page[MENU + 30].find("Collector|On the wing|Deza joins|Vadid joins|Next page (2/10)"), std::string::npos) << page[MENU + 30];
    EXPECT_EQ(page[MENU + 36].substr(0, 8), "New game");
    // The options page in English, then French from the first confirm on the language.
    EXPECT_EQ(page[MENU + 52], "Touch controls|Language: English|Graphics: Low|Sound|Rate us|Back");
    EXPECT_EQ(r.watches["gfx"][MENU + 52], "mode 2 lowRes true fxaa false");
    // A step right: the medium quality, named as such.
    EXPECT_NE(page[MENU + 76].find("|Graphismes : Basse|"), std::string::npos) << page[MENU + 76];
    EXPECT_NE(page[MENU + 82].find("|Graphismes : Moyenne|"), std::string::npos) << page[MENU + 82];
    EXPECT_EQ(r.watches["gfx"][MENU + 82], "mode 1 lowRes false fxaa false");
    EXPECT_EQ(page[MENU + 64].substr(0, page[MENU + 64].find('|', page[MENU + 64].find('|') + 1)),
              "Commandes tactiles|Langue : Français");
    EXPECT_EQ(page[MENU + 100], "Musique : 9|Effets : 10|Retour");
    EXPECT_EQ(r.watches["settings"][MENU + 100], "fr 9");
    ASSERT_EQ(r.pictures.size(), 2u);
    EXPECT_EQ(labelsOnScreen(r.pictures[0], r.watches["frames"][MENU + 24]), "");
    EXPECT_EQ(labelsOnScreen(r.pictures[1], r.watches["frames"][MENU + 52]), "");
    // Every page shown keeps its entries on the screen (the sound page, the French options).
    for (int f : {MENU + 64, MENU + 100}) {
        std::string frames = r.watches["frames"][size_t(f)];
        for (size_t at = 0, end; (end = frames.find(';', at)) != std::string::npos; at = end + 1) {
            int fx = 0, fy = 0, fw = 0, fh = 0;
            ASSERT_EQ(std::sscanf(frames.substr(at, end - at).c_str(), "%d %d %d %d", &fx, &fy, &fw, &fh), 4) << frames;
            EXPECT_LE(fy + fh, 720) << f << ": " << frames;
        }
    }
    // The next start, on the same documents folder, in French at that volume.
    auto props = r.documents.find("props.sav");
    ASSERT_NE(props, r.documents.end()) << r.text();
    auto again = play::play(Scenario()
                                .throughTitle()
                                .screen(480, 270)
                                .frames(MENU + 2)
                                .document("props.sav", props->second)
                                .watch("page", pageTexts)
                                .watch("settings", [] {
                                    return GameProps::Props->get(rt::String("lang")).toString().utf8() + " " +
                                           std::to_string(GameProps::volume("musicVolume"));
                                }));
    ASSERT_EQ(again.watches["page"].size(), size_t(MENU + 2)) << again.text();
    EXPECT_EQ(again.watches["page"][MENU].substr(0, 16), "Nouvelle partie|");
    EXPECT_EQ(again.watches["settings"][MENU], "fr 9");
}

namespace {

// A resource folder of the build's packs and a pack of the test's own holding `files`, mounted
// after them (over the sample), as a damaged install gives the program (--resources).
std::string packsWith(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("qv-play-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* pak : {"res.pak", "res1.pak"}) fs::create_symlink(fs::path(QV_PLAY_WORKDIR) / pak, dir / pak);
    hxd::fmt::pak::Writer w;
    for (auto& [path, content] : files) w.add(path, std::string_view(content));
    w.writeFile((dir / "res2.pak").string());
    return dir.string();
}

}  // namespace

// A damaged install and settings, met on the title by the keys: the interface font's size is 0
// (its texts were invisible), the French texts do not read, and the settings' language is the
// number 5. Each is named in one line; the menus are drawn in the engine's font, readable; the
// language is the device's. On the options page the language entry offers only the languages
// whose texts the game has (it cycled through six, three of them without texts): French is named
// as it is tried and passed over, for German, then English, then German again, French not tried
// again.
TEST(PlayTestTitle, ADamagedFontAndLanguageAreNamedAndTheMenusStayReadable) {
    std::string fnt;
    {
        std::ifstream in(std::string(QV_PLAY_WORKDIR) + "/samples-gen/extra/font/huitBit.fnt", std::ios::binary);
        fnt.assign(std::istreambuf_iterator<char>(in), {});
    }
    size_t at = fnt.find("size=\"8\"");
    ASSERT_NE(at, std::string::npos);
    fnt.replace(at, 8, "size=\"0\"");
    std::string dir = packsWith("damaged-title", {{"extra/font/huitBit.fnt", fnt},
                                                  {"extra/lang/fr.xml", "<?xml version=\"1.0\"?><texts><g id=\"title\"></texts>"}});
    constexpr int END = MENU + 50;
    Scenario s;
    s.throughTitle().screen(1280, 720).frames(END).option("--resources").option(dir);
    s.document("props.sav", "oy4:langi5g");
    s.watch("page", pageTexts).watch("frames", entryFrames);
    s.watch("font", [] {
        ui::Title* t = ui::Title::current;
        return t && !t->texts.empty() && t->texts[0].t && t->texts[0].t->font ? t->texts[0].t->font->name.utf8() : std::string("-");
    });
    s.watch("lang", [] { return GameProps::Props->get(rt::String("lang")).toString().utf8(); });
    press(s, MENU + 5, SDLK_DOWN);     // Options
    press(s, MENU + 11, SDLK_RETURN);  // the options page
    s.screenshot(MENU + 18, "options");
    // Each change shows the page again on its first entry: down to the language, and a confirm.
    for (int f : {MENU + 21, MENU + 29, MENU + 37}) {
        press(s, f, SDLK_DOWN);
        press(s, f + 4, SDLK_RETURN);
    }
    auto r = play::play(s);
    std::filesystem::remove_all(dir);
    auto& page = r.watches["page"];
    ASSERT_EQ(page.size(), size_t(END)) << r.text();
    std::vector<std::string> said;
    for (auto& w : r.warnings) said.push_back(w.message);
    ASSERT_EQ(said.size(), 3u) << r.text();
    EXPECT_NE(said[0].find("props.sav: lang 5 is not a language, taken as the device's"), std::string::npos) << said[0];
    EXPECT_EQ(said[1], "extra/font/huitBit.fnt: size 0 is outside 1 to 4096; its texts are drawn in the engine's font");
    EXPECT_EQ(said[2].rfind("Can't use the texts of \"fr\" (", 0), 0u) << said[2];
    EXPECT_NE(said[2].find("in extra/lang/fr.xml); the language entry passes over it"), std::string::npos) << said[2];
    EXPECT_EQ(r.warnings[2].frame, MENU + 25) << r.text();
    EXPECT_EQ(r.watches["font"][MENU + 18], "default");
    EXPECT_EQ(page[MENU + 18], "Touch controls|Language: English|Graphics: Low|Sound|Rate us|Back");
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(labelsOnScreen(r.pictures[0], r.watches["frames"][MENU + 18]), "");
    auto language = [&](int f) {
        const std::string& p = page[size_t(f)];
        size_t from = p.find('|') + 1;
        return p.substr(from, p.find('|', from) - from) + " / " + r.watches["lang"][size_t(f)];
    };
    EXPECT_EQ(language(MENU + 28), "Sprache: Deutsch / de");
    EXPECT_EQ(language(MENU + 36), "Language: English / en");
    EXPECT_EQ(language(MENU + 44), "Sprache: Deutsch / de");
}

}  // namespace title_play_test
