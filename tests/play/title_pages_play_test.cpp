// Play-tests of the title's pages in the real program: the touch-pad configuration page scrolls
// its masked content with one finger and its D-pad switch flips the setting; the logo slides off
// before that page and back after it, and a sign-in leaves the page alone; the title without logos
// keeps the window as it was; and a game left for the title and started again leaves the
// program's objects as they were.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Texts.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h2d/Mask.h"
#include "h2d/ScaleGrid.h"
#include "h2d/col/Bounds.h"
#include "h2d/Scene.h"
#include "h3d/Engine.h"
#include "mobile/Social.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "ui/Title.h"

namespace title_pages_play_test {

using play::Scenario;

namespace {

constexpr int MENU = 660;  // the logos are over by then
constexpr int OPEN = MENU + 60;  // the configuration page opened at MENU + 2 is shown by then

// "y LIMIT FRAMEWxFRAMEH MASKWxMASKH" of the configuration page, or "none".
std::string pageWatch() {
    ui::Title* t = ui::Title::current;
    if (!t || !t->currentScaleGrid || !t->configContent) return "none";
    auto* mask = dynamic_cast<h2d::Mask*>(t->configContent->parent);
    if (!mask) return "no mask";
    char b[96];
    std::snprintf(b, sizeof b, "%d %d %dx%d %dx%d", int(std::lround(t->configContent->y)), int(std::lround(t->configScrollLimit)),
                  t->currentScaleGrid->width, t->currentScaleGrid->height, mask->width, mask->height);
    return b;
}

std::string dpadWatch() {
    auto g = GameProps::Props->get(rt::String("gameplayOptions")).as<rt::Anon>();
    return g && g->get(rt::String("ddrDpadOnly")).isTrue() ? "on" : "off";
}

int sceneHeight() {
    ui::Title* t = ui::Title::current;
    auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
    return scene ? scene->height : 0;
}

}  // namespace

// The adventure page with a description longer than its frame: one finger drags the content up
// (a second finger's moves are ignored), the content stops at the scroll limit going up and at 0
// going down. The rhythm page's D-pad entry flips the setting and the rebuilt page keeps the
// selection.
TEST(PlayTestTitlePages, TouchPadPageScrollsAndFlipsTheDpadSwitch) {
    Scenario s;
    s.throughTitle()
        .halfScreen()  // the gallery's size
        .frames(OPEN + 50)
        .watch("page", pageWatch)
        .watch("dpad", dpadWatch)
        .watch("H", [] { return std::to_string(sceneHeight()); })
        .watch("choice", [] { return ui::Title::current ? std::to_string(ui::Title::current->choice) : "-"; })
        .call(MENU + 2, [] {
            // A description longer than the frame, made of the adventure's own kind of lines.
            static const char* const said[] = {"Walk with the pad.", "Act with the green button.",
                                               "Attack with the red button.", "Hold attack to charge a spin.",
                                               "Talk to people to learn more.", "Open chests for treasure."};
            auto lines = rt::create<rt::Array>();
            for (int i = 0; i < 34; i++) lines->push(rt::Value(rt::String(said[i % 6])));
            Texts::DATA->set(rt::String("mode_description_exploration"), rt::Value(lines));
            ui::Title::current->initConfigInputOptions();
        })
        .screenshot(OPEN + 4, "long")
        .screenshot(OPEN + 48, "page");
    // The page's texts each inside the frame's mask and clear of the others: "ok" and their count,
    // or the first text out of place.
    s.watch("texts", [] {
        ui::Title* t = ui::Title::current;
        auto* mask = t && t->configContent ? dynamic_cast<h2d::Mask*>(t->configContent->parent) : nullptr;
        if (!mask) return std::string("-");
        auto m = mask->getBounds();
        std::vector<rt::Ref<h2d::col::Bounds>> seen;
        for (auto& e : t->texts) {
            bool onPage = false;  // the page's own, not the heading above its frame
            for (h2d::Sprite* a = e.t ? e.t->parent : nullptr; a && !onPage; a = a->parent) onPage = a == t->configContent.get();
            if (!onPage || !e.t->visible || e.t->text.utf8().empty()) continue;
            auto b = e.t->getBounds();
            if (b->xMin < m->xMin || b->xMax > m->xMax || b->yMin < m->yMin || b->yMax > m->yMax) return "outside: " + e.t->text.utf8();
            for (auto& o : seen)
                if (b->xMin < o->xMax && o->xMin < b->xMax && b->yMin < o->yMax && o->yMin < b->yMax) return "over another: " + e.t->text.utf8();
            seen.push_back(b);
        }
        return std::string("ok ") + std::to_string(seen.size());
    });
    // Inside the frame (15 % to 85 % of the height), left of the entries.
    s.fingerDown(OPEN + 6, 0.08f, 0.7f, 3).fingerMove(OPEN + 8, 0.08f, 0.5f, 3);
    s.fingerMove(OPEN + 10, 0.08f, 0.8f, 4);  // not the recorded finger
    s.fingerMove(OPEN + 12, 0.08f, 0.16f, 3).fingerUp(OPEN + 13, 0.08f, 0.16f, 3);
    for (int k = 0; k < 2; k++)  // up twice more: past the limit
        s.fingerDown(OPEN + 14 + 4 * k, 0.08f, 0.84f, 3)
            .fingerMove(OPEN + 16 + 4 * k, 0.08f, 0.16f, 3)
            .fingerUp(OPEN + 17 + 4 * k, 0.08f, 0.16f, 3);
    for (int k = 0; k < 4; k++)  // and down four times: past the top
        s.fingerDown(OPEN + 23 + 4 * k, 0.08f, 0.16f, 3)
            .fingerMove(OPEN + 25 + 4 * k, 0.08f, 0.84f, 3)
            .fingerUp(OPEN + 26 + 4 * k, 0.08f, 0.84f, 3);
    // The rhythm page, built in the next frame (the logo is already off the screen).
    s.call(OPEN + 39, [] {
        auto* t = ui::Title::current;
        t->currentModifiedState = InputState::GUITARHERO;
        t->initConfigInputOptions();
    });
    s.call(OPEN + 41, [] {
        auto* t = ui::Title::current;
        for (size_t i = 0; i < t->texts.size(); i++)
            if (t->texts[i].callb && t->texts[i].t->text.utf8().rfind("Cross only", 0) == 0) {
                t->choice = int32_t(i);
                t->texts[i].callb();
                break;
            }
    });
    auto r = play::play(s);
    auto& page = r.watches["page"];
    ASSERT_EQ(page.size(), size_t(OPEN + 50)) << r.text();
    int y = 1, limit = 0, fw = 0, fh = 0, mw = 0, mh = 0;
    ASSERT_EQ(std::sscanf(page[OPEN + 4].c_str(), "%d %d %dx%d %dx%d", &y, &limit, &fw, &fh, &mw, &mh), 6) << page[OPEN + 4];
    int H = std::stoi(r.watches["H"][OPEN + 4]);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(fh, int(std::floor(H * 0.7 + 0.5)));
    EXPECT_EQ(mw, fw - 4);
    EXPECT_EQ(mh, fh - 8);
    EXPECT_GT(limit, H);  // thirty-four lines overflow the mask
    auto yAt = [&](int f) { return page[f].substr(0, page[f].find(' ')); };
    // A fifth of the window's height up, in scene units (whole window pixels: a unit of slack).
    EXPECT_NEAR(std::stoi(yAt(OPEN + 9)), -H / 5, 1);
    EXPECT_EQ(yAt(OPEN + 11), yAt(OPEN + 9));
    EXPECT_EQ(yAt(OPEN + 22), std::to_string(-limit));
    EXPECT_EQ(yAt(OPEN + 38), "0");
    // The switch flips the setting in memory; the rebuilt page keeps the selection.
    EXPECT_NE(r.watches["dpad"][OPEN + 41], r.watches["dpad"][OPEN + 40]);
    EXPECT_NE(page[OPEN + 42], "none");
    EXPECT_NE(r.watches["choice"][OPEN + 42], "0");
    // Two pictures: the long page of the scroll, and the rhythm page as the sample writes it (the
    // README's picture: the long page repeats its filler lines).
    ASSERT_EQ(r.pictures.size(), 2u);
    EXPECT_EQ(r.watches["texts"][OPEN + 48].rfind("ok ", 0), 0u) << r.watches["texts"][OPEN + 48];
    EXPECT_NE(r.watches["texts"][OPEN + 48], "ok 0");
}

// The configuration page waits for the logo to slide up off the screen, and is shown with the
// title outside the options: a sign-in meanwhile rebuilds nothing over it. Its back entry slides
// the logo down again before the options page comes back, without the page's frame.
TEST(PlayTestTitlePages, TouchPadPageSlidesTheLogoAndASignInLeavesIt) {
    Scenario s;
    s.throughTitle()
        .frames(OPEN + 40)
        .call(MENU + 2, [] { ui::Title::current->initConfigInputOptions(); })
        .watch("logo", [] {
            auto* t = ui::Title::current;
            if (!t || !t->logo) return std::string("-");
            char b[64];
            std::snprintf(b, sizeof b, "%.1f %s %d", t->logo->y, t->logo->visible ? "shown" : "hidden", t->logo->tile->height);
            return std::string(b);
        })
        .watch("page", [] {
            auto* t = ui::Title::current;
            if (!t) return std::string("-");
            auto* scene = dynamic_cast<h2d::Scene*>(t->s2d.get());
            int frames = 0;
            for (auto& c : scene->children)
                if (dynamic_cast<h2d::ScaleGrid*>(c.get())) frames++;
            return std::to_string(t->texts.size()) + " entries, " + std::to_string(frames) + " frames" +
                   (t->inOption ? ", options" : "");
        })
        .call(OPEN + 2, [] { mobile::Social::onAuthenticatedChange(true); })
        .call(OPEN + 6, [] {
            auto* t = ui::Title::current;
            for (auto& e : t->texts)
                if (e.callb && e.t->text == ui::Title::text("title", "back")) {
                    e.callb();
                    break;
                }
        });
    auto r = play::play(s);
    auto& logo = r.watches["logo"];
    auto& page = r.watches["page"];
    ASSERT_EQ(logo.size(), size_t(OPEN + 40)) << r.text();
    double y0 = 0, y1 = 0;
    int h = 0;
    char shown[16] = {};
    ASSERT_EQ(std::sscanf(logo[MENU + 3].c_str(), "%lf %15s %d", &y0, shown, &h), 3) << logo[MENU + 3];
    ASSERT_EQ(std::sscanf(logo[MENU + 4].c_str(), "%lf %15s", &y1, shown), 2);
    EXPECT_DOUBLE_EQ(y1, y0 - 5) << "five pixels a frame";
    EXPECT_EQ(std::string(shown), "shown");
    EXPECT_EQ(page[MENU + 4], "0 entries, 0 frames");  // nothing yet while the logo shows
    int built = -1;
    for (int f = MENU + 2; f < OPEN; f++)
        if (page[size_t(f)] != "0 entries, 0 frames") {
            built = f;
            break;
        }
    ASSERT_GT(built, 0) << "the page within the slide's time";
    // Built in the frame the logo left the screen, then put just above it.
    EXPECT_EQ(logo[size_t(built)], std::to_string(-h) + ".0 hidden " + std::to_string(h));
    EXPECT_NE(page[OPEN + 1].find(", 1 frames"), std::string::npos) << page[OPEN + 1];
    EXPECT_EQ(page[OPEN + 1].find("options"), std::string::npos);
    EXPECT_EQ(page[OPEN + 4], page[OPEN + 1]) << "the sign-in rebuilt nothing";
    // Back: the frame goes at once, the logo slides down, then the options page.
    EXPECT_EQ(page[OPEN + 7], "0 entries, 0 frames");
    EXPECT_NE(page[OPEN + 39].find(", 0 frames, options"), std::string::npos) << page[OPEN + 39];
    EXPECT_NE(logo[OPEN + 39].find("shown"), std::string::npos);
}

// Back to the title without the logos (as from the settings page) leaves the window as the player
// had it: windowed stays windowed.
TEST(PlayTestTitlePages, TheTitleWithoutLogosKeepsTheWindowAsItWas) {
    auto r = play::play(Scenario()
                            .frames(30)
                            .call(4,
                                  [] {
                                      h3d::Engine::CURRENT->set_fullScreen(false);
                                      ui::Title::quickStart.reset();
                                      Game::gotoTitle(true);
                                  })
                            .watch("screen", [] {
                                std::string s = h3d::Engine::CURRENT->fullScreen ? "full" : "window";
                                return s + (ui::Title::current && !Game::inst ? " title" : "");
                            }));
    auto& w = r.watches["screen"];
    ASSERT_EQ(w.size(), 30u) << r.text();
    EXPECT_EQ(w[29], "window title");
}

// Game, title, game, title, game: the second and the third game, at the same step after their
// start, hold the same numbers of objects and entities (the games left behind are freed).
TEST(PlayTestTitlePages, GameTitleGameLeavesTheObjectsAsBefore) {
    constexpr int CYCLE = 150;
    Scenario s;
    s.screen(480, 270)
        .frames(60 + 3 * CYCLE)
        .watch("objects", [] {
            return std::to_string(play::liveObjects()) + " " + std::to_string(ent::Entity::liveCount()) + " " +
                   (Game::inst ? "game" : "title");
        });
    for (int k = 0; k < 3; k++) s.call(60 + k * CYCLE, [] { Game::gotoTitle(true); });
    auto r = play::play(s);
    auto& w = r.watches["objects"];
    ASSERT_EQ(w.size(), size_t(60 + 3 * CYCLE)) << r.text();
    // The least counts over the last 30 frames of a cycle (effects come and go meanwhile).
    auto settled = [&](int end) {
        long objects = -1, entities = -1;
        for (int f = end - 30; f < end; f++) {
            long o = 0, e = 0;
            char kind[16] = {};
            if (std::sscanf(w[size_t(f)].c_str(), "%ld %ld %15s", &o, &e, kind) != 3 || std::string(kind) != "game") return std::string("not in a game at ") + std::to_string(f);
            if (objects < 0 || o < objects) objects = o;
            if (entities < 0 || e < entities) entities = e;
        }
        return std::to_string(objects) + " objects, " + std::to_string(entities) + " entities";
    };
    std::string first = settled(60 + CYCLE), second = settled(60 + 2 * CYCLE), third = settled(60 + 3 * CYCLE);
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
}

namespace {

// The touch rectangle's colour of a control the editor lets the player move.
constexpr int MOVABLE = 0x6616ba8e;

// Every movable control of the open editor, "x0 y0 x1 y1 what;" in window pixels: its touch box
// and what names it inside that box ("label TEXT", "icon", or "nothing"); then "| help" and the
// help box's rectangle, or "| no help".
std::string editorBoxes() {
    ui::Title* t = ui::Title::current;
    auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
    if (!t || !t->editor || !scene) return "-";
    int winW = 0, winH = 0;
    if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &winW, &winH);
    double k = scene->width ? double(winW) / scene->width : 1;
    std::string out;
    auto rect = [&](const h2d::col::Bounds& b) {
        char s[64];
        std::snprintf(s, sizeof s, "%d %d %d %d ", int(std::ceil(b.xMin * k)), int(std::ceil(b.yMin * k)), int(b.xMax * k), int(b.yMax * k));
        return std::string(s);
    };
    std::string help = "| no help";
    std::vector<h2d::Sprite*> todo{scene};
    while (!todo.empty()) {
        h2d::Sprite* s = todo.back();
        todo.pop_back();
        for (auto& c : s->children) todo.push_back(c.get());
        if (auto* grid = dynamic_cast<h2d::ScaleGrid*>(s); grid && grid->parent && dynamic_cast<h2d::Bitmap*>(grid->parent) && grid->alpha > 0)
            help = "| help " + rect(*grid->getBounds());
        auto* box = dynamic_cast<h2d::Interactive*>(s);
        if (!box || box->backgroundColor != MOVABLE || !box->parent) continue;
        auto b = box->getBounds();
        std::string what = "nothing";
        for (auto& c : box->parent->children) {
            if (c.get() == box) continue;
            auto cb = c->getBounds();
            bool inside = cb->xMin >= b->xMin && cb->yMin >= b->yMin && cb->xMax <= b->xMax && cb->yMax <= b->yMax;
            if (auto* text = dynamic_cast<h2d::Text*>(c.get()); text && inside && !text->text.utf8().empty()) what = "label " + text->text.utf8();
            else if (dynamic_cast<h2d::Bitmap*>(c.get()) && inside) what = "icon";
        }
        out += rect(*b) + what + ";";
    }
    return out + help;
}

}  // namespace

// The touch-pad editor opened by the keys (Options, Touch controls, Edit the layout): every
// control the player can move names itself inside its box, by its picture or by a label, whose
// dark letters show in the picture; the help box stands whole on the screen.
TEST(PlayTestTitlePages, TheTouchPadEditorsBoxesEachSayWhatTheyAre) {
    constexpr int FRAMES = MENU + 200;
    struct Pilot : play::KeyTaps {
        std::vector<std::string> path{"Options", "Touch controls", "Edit the layout"};
        size_t at = 0;
        void step() {
            ui::Title* t = ui::Title::current;
            if (!tick() || !t || at >= path.size() || t->editor) return;
            for (size_t i = 0; i < t->texts.size(); i++) {
                if (!t->texts[i].t || t->texts[i].t->text.utf8() != path[at] || !t->texts[i].callb) continue;
                if (t->choice < int32_t(i)) return tap(SDLK_DOWN);
                if (t->choice > int32_t(i)) return tap(SDLK_UP);
                note(path[at++]);
                return tap(SDLK_RETURN);
            }
        }
    };
    auto pilot = std::make_shared<Pilot>();
    Scenario s;
    s.throughTitle().frames(FRAMES);
    s.watch("pilot", [pilot] {
        pilot->step();
        return pilot->log;
    });
    s.watch("boxes", editorBoxes);
    s.screenshot(FRAMES - 60, "editor");
    auto r = play::play(s);
    auto& w = r.watches["boxes"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    const std::string& seen = w[FRAMES - 60];
    std::printf("pilot: %s\nboxes: %s\n", r.watches["pilot"].back().c_str(), seen.c_str());
    ASSERT_NE(seen, "-") << "the editor is not open: " << r.watches["pilot"].back();
    // The help box, read on the editor's first frame (it fades away after three seconds).
    std::string help;
    for (auto& line : w)
        if (line.find("| help ") != std::string::npos) {
            help = line.substr(line.find("| help ") + 7);
            break;
        }
    ASSERT_FALSE(help.empty()) << "no help box";
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& pic = r.pictures[0];
    int hx0 = 0, hy0 = 0, hx1 = 0, hy1 = 0;
    ASSERT_EQ(std::sscanf(help.c_str(), "%d %d %d %d", &hx0, &hy0, &hx1, &hy1), 4) << help;
    EXPECT_GE(hx0, 0) << help;
    EXPECT_GE(hy0, 0) << help;
    EXPECT_LE(hx1, pic.width) << help;
    EXPECT_LE(hy1, pic.height) << help;
    int boxes = 0, labels = 0;
    std::string list = seen.substr(0, seen.find('|'));
    for (size_t a = 0, b; (b = list.find(';', a)) != std::string::npos; a = b + 1) {
        std::string one = list.substr(a, b - a);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0, n = 0;
        ASSERT_EQ(std::sscanf(one.c_str(), "%d %d %d %d %n", &x0, &y0, &x1, &y1, &n), 4) << one;
        std::string what = one.substr(size_t(n));
        boxes++;
        EXPECT_NE(what, "nothing") << one;
        if (what.rfind("label ", 0) != 0) continue;
        labels++;
        // The label's dark letters show inside the box: pixels much darker than the box's own
        // colour (the cross's lie under the fixed pad's tinted zone, as the editor lays them).
        auto sum = [](uint32_t c) { return int(c >> 24) + int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF); };
        int box = sum(pic.at(x0 + 2, y0 + 2)), ink = 0;
        for (int y = std::max(0, y0); y < std::min(pic.height, y1); y++)
            for (int x = std::max(0, x0); x < std::min(pic.width, x1); x++) ink += sum(pic.at(x, y)) < box - 80;
        EXPECT_GT(ink, 20) << "no dark letters in " << one;
    }
    // The adventure's preset: its action, up-lane and cancel buttons and its cross are movable and
    // drawn without pictures, the attack button with its own.
    EXPECT_EQ(boxes, 5) << seen;
    EXPECT_EQ(labels, 4) << seen;
}

}  // namespace title_pages_play_test
