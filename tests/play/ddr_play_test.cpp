// Play-tests of the rhythm duel in the real program: from the past capital the hero goes through
// the music hall's door, talks to the magus and accepts; key presses injected at the notes' hit
// times (the song following the sound system's clock, so runs repeat) play the song to a full combo,
// after which the script goes on, the pad explores again and the HUD shows its status. A run with
// misses ends without the banner; a run that never presses loses and reaches the game over.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Sprite.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "game/State.h"
#include "hxd/snd/Clock.h"
#include "logic/DDR.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "play/rhythm_presser.h"
#include "play/scene_rects.h"
#include "play/screen_box.h"
#include "ui/UI.h"

namespace ddr_play_test {

using play::Scenario;

namespace {

using rhythm_presser::TALK;  // the frame the hero speaks to the magus
constexpr int FRAMES = 2860;
constexpr int BANNER = 2500;  // a frame of the open banner

// Presses each note's lane key so that the press lands on the frame of its hit time; every
// `every`-th note is left alone (0: none).
using Presser = rhythm_presser::NotePresser;

// The duel's phase, the flag, the game over and the pad and HUD states.
std::string duelWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "none";
    std::string s = g->level->id().utf8();
    if (g->DDR) s += std::string(" duel") + (g->DDR->inTransition ? " banner" : "") + (g->DDR->noBarrier ? " down" : "");
    if (g->hasFlag(rt::String("magusBeaten"))) s += " beaten";
    if (g->logic && g->logic->died) s += " gameover";
    if (g->input && g->input->currentState == InputState::GUITARHERO) s += " rhythmpad";
    if (g->ui && g->ui->cancelShow) s += " nostatus";
    return s;
}

// Notes judged, notes in all, and the combo.
std::string scoreWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->DDR) return "-";
    auto& d = *g->DDR;
    return std::to_string(d.nbHits) + "/" + std::to_string(d.partition.size()) + " combo " + std::to_string(d.combo ? d.combo->count : -1);
}

Scenario duel(const std::shared_ptr<Presser>& p, int frames) {
    Scenario s;
    s.screen(480, 270).frames(frames).watch("duel", duelWatch).watch("score", scoreWatch);
    rhythm_presser::toTheDuel(s, p, frames);
    return s;
}

// The first frame whose watch holds `text`, or -1.
int firstWith(const std::vector<std::string>& w, const std::string& text) {
    for (size_t i = 0; i < w.size(); i++)
        if (w[i].find(text) != std::string::npos) return int(i);
    return -1;
}

}  // namespace

TEST(PlayTestDDR, FullComboThenTheScriptGoesOn) {
    auto p = std::make_shared<Presser>();
    auto s = duel(p, FRAMES);
    s.screenshot(BANNER, "banner");
    auto report = play::play(s);
    auto& w = report.watches["duel"];
    auto& score = report.watches["score"];
    ASSERT_EQ(int(w.size()), FRAMES) << report.text();
    int start = firstWith(w, "duel"), banner = firstWith(w, "banner"), beaten = firstWith(w, "beaten");
    ASSERT_GT(start, 0) << report.text();
    EXPECT_NE(w[size_t(start)].find("rhythmpad"), std::string::npos) << w[size_t(start)];
    EXPECT_NE(w[size_t(start)].find("nostatus"), std::string::npos) << w[size_t(start)];
    // Every note struck in its window: the banner, then the script goes on.
    ASSERT_GT(banner, start);
    EXPECT_EQ(score[size_t(banner)], "122/122 combo 122");
    EXPECT_NE(w[BANNER].find("banner"), std::string::npos) << w[BANNER];
    // The banner stands alone: the life dial (its green end right of the title) is gone.
    ASSERT_EQ(report.pictures.size(), 1u);
    uint32_t c = report.pictures[0].at(385, 118);
    EXPECT_FALSE((c >> 16 & 255) > 100 && (c >> 24) < 60) << std::hex << c;
    ASSERT_GT(beaten, banner);
    EXPECT_EQ(w[size_t(beaten)], "MagusHall beaten");  // the pad explores, the HUD shows its status
    EXPECT_EQ(w.back(), "MagusHall beaten");
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

// The same duel's stage in play, on a screen fit for the README (the whole duel above runs on a
// small one): the notes coming down the lanes, the combo counting.
TEST(PlayTestDDR, TheStageInPlayInAPicture) {
    auto p = std::make_shared<Presser>();
    const int frames = TALK + 901;
    auto s = duel(p, frames);
    s.halfScreen();
    s.screenshot(TALK + 900, "stage");
    // The combo counter's flares (a hit's burst behind the count): the most frames any one of
    // them has stood; and the counts on screen, which must stay one (a fading copy of the number
    // read as a second, offset count).
    auto ages = std::make_shared<std::map<const void*, int>>();
    s.watch("glows", [ages] {
        auto* g = Game::inst.get();
        if (!g || !g->ui || !g->ui->s2d) return std::string("0");
        std::map<const void*, int> now;
        int oldest = 0;
        for (int i = 0; i < g->ui->s2d->numChildren(); i++) {
            auto* b = dynamic_cast<h2d::Bitmap*>(g->ui->s2d->getChildAt(i).get());
            if (!b || b->name != rt::String("comboFlare")) continue;
            int age = (*ages)[b] + 1;
            now[b] = age;
            oldest = std::max(oldest, age);
        }
        *ages = now;
        return std::to_string(oldest);
    });
    s.watch("counts", [] {
        auto* g = Game::inst.get();
        if (!g || !g->ui || !g->ui->s2d) return std::string("0");
        int counts = 0;
        for (int i = 0; i < g->ui->s2d->numChildren(); i++) {
            auto* t = dynamic_cast<h2d::Text*>(g->ui->s2d->getChildAt(i).get());
            counts += t && t->visible && t->alpha > 0 && t->text.endsWith(rt::String("x")) && t->text.length() > 1 &&
                      t->text.charCodeAt(0) >= '0' && t->text.charCodeAt(0) <= '9';
        }
        return std::to_string(counts);
    });
    // The counter itself (the "x" text at full alpha): its box in the HUD, and the HUD's width.
    s.watch("counter", [] {
        auto* g = Game::inst.get();
        if (!g || !g->ui || !g->ui->s2d) return std::string("-");
        for (int i = 0; i < g->ui->s2d->numChildren(); i++) {
            auto* t = dynamic_cast<h2d::Text*>(g->ui->s2d->getChildAt(i).get());
            if (!t || t->alpha < 1 || !t->text.endsWith(rt::String("x"))) continue;
            char b[96];
            std::snprintf(b, sizeof b, "%d %d %d %d %d", g->ui->width, int(t->x), int(t->y), int(t->get_textWidth() * t->scaleX),
                          int(t->get_textHeight() * t->scaleY));
            return std::string(b);
        }
        return std::string("-");
    });
    // The judgements on screen over the notes still falling: "n/m", m judgement texts shown (not
    // yet faded) and n of them over a falling note, read in the level's 2D root.
    s.watch("judged", [] {
        auto* g = Game::inst.get();
        if (!g || !g->DDR || !g->level || !g->level->root2d) return std::string("-");
        auto* root = g->level->root2d.get();
        std::vector<scene_rects::Rect> notes;
        for (auto& b : g->DDR->musicBalls)
            if (b && !b->isBack && b->parent)
                if (auto* t = b->getFrame()) notes.push_back(scene_rects::inBox(b.get(), root, t->dx, t->dy, t->dx + t->width, t->dy + t->height, "a note"));
        int shown = 0, over = 0;
        for (auto& c : root->children)
            for (auto& cc : c->children)
                if (auto* t = dynamic_cast<h2d::Text*>(cc.get()); t && c->alpha > 0.3 && (t->text == rt::String("PERFECT") || t->text == rt::String("GOOD"))) {
                    shown++;
                    auto letters = scene_rects::ink(*t, root);
                    for (auto& n : notes) over += scene_rects::overlap(letters, n) ? 1 : 0;
                }
        return std::to_string(over) + "/" + std::to_string(shown);
    });
    auto report = play::play(s);
    // Every hit's judgement stood clear of the notes still falling.
    {
        int judged = 0, over = 0;
        for (auto& v : report.watches["judged"])
            if (v != "-") over += std::stoi(v), judged += std::stoi(v.substr(v.find('/') + 1));
        EXPECT_GT(judged, 100) << "judgements shown";
        EXPECT_EQ(over, 0) << "judgements over falling notes";
    }
    // A hit's flare is gone within ten frames, before it stands wide beside the counter; and
    // never a second count on screen.
    {
        int oldest = 0, glows = 0, most = 0;
        for (auto& v : report.watches["glows"]) {
            oldest = std::max(oldest, std::stoi(v));
            glows += v == "1";
        }
        for (auto& v : report.watches["counts"]) most = std::max(most, std::stoi(v));
        EXPECT_GT(glows, 0);
        EXPECT_LE(oldest, 10);
        EXPECT_EQ(most, 1) << "a copy of the count beside the counter";
    }
    ASSERT_EQ(report.pictures.size(), 1u) << report.text();
    const auto& stage = report.pictures[0];
    EXPECT_EQ(stage.width, 960);
    // The counter reads alone: its white ink inside its box, none beside it on its band (a hit's
    // glow in the counter's white read as a second, offset count, "29x 9 x").
    {
        int hw = 0, cx = 0, cy = 0, cw = 0, ch = 0;
        ASSERT_EQ(std::sscanf(report.watches["counter"][TALK + 900].c_str(), "%d %d %d %d %d", &hw, &cx, &cy, &cw, &ch), 5)
            << report.watches["counter"][TALK + 900];
        auto white = [](int red, int green, int blue) { return red >= 225 && green >= 225 && blue >= 225; };
        double k = double(stage.width) / hw;
        int x0 = int(cx * k), x1 = int((cx + cw) * k), y0 = int(cy * k), y1 = int((cy + ch) * k), x2 = x1 + int(100 * k);
        double ink = stage.share(x0, y0, x1, y1, white);
        EXPECT_GT(ink, 0.02) << "the counter's digits";
        // Beside it the floor's two tiles: no pixel lighter than both in every channel (white
        // ink over the floor, however faded).
        std::map<uint32_t, int> seen;
        for (int y = y0; y < y1; y++)
            for (int x = x1 + 2; x < x2; x++) seen[stage.at(x, y)]++;
        std::vector<std::pair<int, uint32_t>> common;
        for (auto [c, n] : seen) common.push_back({n, c});
        std::sort(common.rbegin(), common.rend());
        ASSERT_GE(common.size(), 2u);
        int top[3] = {};
        for (int i = 0; i < 2; i++)
            for (int ch3 = 0; ch3 < 3; ch3++) top[ch3] = std::max(top[ch3], int(common[size_t(i)].second >> (24 - 8 * ch3) & 255));
        int ghost = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x1 + 2; x < x2; x++) {
                uint32_t c = stage.at(x, y);
                ghost += int(c >> 24) >= top[0] + 12 && int(c >> 16 & 255) >= top[1] + 12 && int(c >> 8 & 255) >= top[2] + 12;
            }
        EXPECT_EQ(ghost, 0) << "a copy of the count beside the counter";
    }
    // The judge's panel: its bar's red, amber and green thirds; the stage's red carpet behind the
    // notes.
    for (auto [x, c] : {std::pair{700, 0xC02020FFu}, std::pair{780, 0xE0B020FFu}, std::pair{890, 0x30B040FFu}})
        EXPECT_TRUE(play::near(stage.at(x, 225), c, 8)) << x << ": " << std::hex << stage.at(x, 225);
    auto reddish = [](int red, int green, int blue) { return red > green + 60 && red > blue + 60; };
    EXPECT_GT(stage.share(210, 40, 750, 300, reddish), 0.4) << "the stage's carpet";
    auto& w = report.watches["duel"];
    auto& score = report.watches["score"];
    ASSERT_EQ(int(w.size()), frames) << report.text();
    std::printf("%s | %s\n", w.back().c_str(), score.back().c_str());
    EXPECT_NE(w.back().find("duel"), std::string::npos) << w.back();
    EXPECT_EQ(w.back().find("banner"), std::string::npos) << w.back();
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

namespace {

// Where the duel's parts stand on the window, "<part> x0 y0 x1 y1;" each: the four lanes, the
// strike line, the four players and the magus (their drawn figures), the gauge and the combo
// counter; then "window W H". "-" with no duel.
std::string duelLayout() {
    Game* g = Game::inst.get();
    if (!g || !g->DDR || !g->sfx || !g->ui || !g->ui->s2d) return "-";
    auto& d = *g->DDR;
    int zoom = g->pixelScale, hz = g->ui->zoom;  // the scenes round their own zoom down where the view is a pixel wider than the window
    std::string out;
    auto add = [&](const std::string& what, h2d::Sprite* s, int z) {
        if (!s || !s->visible || !s->getScene()) return;
        play::Box b = play::onScreen(*s, z);
        char t[96];
        std::snprintf(t, sizeof t, "%s %d %d %d %d;", what.c_str(), int(b.x0), int(b.y0), int(b.x1), int(b.y1));
        out += t;
    };
    for (size_t i = 0; i < 4 && i * 3 < d.lanes.size(); i++) add("lane" + std::to_string(i), d.lanes[i * 3].get(), zoom);
    if (d.lanes.size() > 16) add("line", d.lanes[16].get(), zoom);
    const std::pair<const char*, rt::Ref<ent::Entity>*> players[] = {
        {"deza", &d.deza}, {"hero", &d.hero}, {"vadid", &d.vadid}, {"rariza", &d.rariza}, {"magus", &d.magus}};
    for (auto& [name, e] : players)
        if (*e && (*e)->sprite && (*e)->sprite->anim) add(name, (*e)->sprite->anim.get(), zoom);
    if (d.rockometer) add("gauge", d.rockometer->background.get(), hz);
    if (d.combo) add("combo", d.combo->text.get(), hz);
    // The hall itself: the level's cells as the view draws them.
    if (auto* root = g->level ? g->level->root2d.get() : nullptr) {
        double s = root->scaleX, w = g->level->width * g->level->cellSize * s, h = g->level->height * g->level->cellSize * s;
        char t[96];
        std::snprintf(t, sizeof t, "hall %d %d %d %d;", int(root->x * zoom), int(root->y * zoom), int((root->x + w) * zoom),
                      int((root->y + h) * zoom));
        out += t;
    }
    return out + "window " + std::to_string(g->sfx->width * zoom) + " " + std::to_string(g->sfx->height * zoom);
}

// The players' lanes by the keys: in a frame where one player swings ("ddr" begun) and one
// lane's note is struck back, "<player> <lane>"; "-" otherwise.
std::string laneByKeys() {
    static std::map<const void*, bool> swinging, back;
    Game* g = Game::inst.get();
    if (!g || !g->DDR) return "-";
    auto& d = *g->DDR;
    std::vector<std::string> swung;
    const std::pair<const char*, rt::Ref<ent::Entity>*> players[] = {{"deza", &d.deza}, {"vadid", &d.vadid}, {"hero", &d.hero}, {"rariza", &d.rariza}};
    for (auto& [name, e] : players) {
        if (!*e || !(*e)->sprite) continue;
        bool now = (*e)->sprite->get_currentAnim() == rt::String("ddr");
        if (now && !swinging[e->get()]) swung.push_back(name);
        swinging[e->get()] = now;
    }
    std::vector<int> struck;
    for (auto& b : d.musicBalls) {
        if (!b) continue;
        if (b->isBack && !back[b.get()]) struck.push_back(b->col);
        back[b.get()] = b->isBack;
    }
    if (swung.size() != 1 || struck.size() != 1) return "-";
    return swung[0] + " " + std::to_string(struck[0]);
}

// The judgement words shown ("PERFECT", "GOOD", "MISS" at more than a third of their alpha),
// "<shown> <cut>": cut, those whose letters leave the window or meet the gauge or the counter.
std::string judgementsWhole() {
    Game* g = Game::inst.get();
    if (!g || !g->DDR || !g->level || !g->level->root2d || !g->sfx || !g->ui) return "0 0";
    auto& d = *g->DDR;
    int zoom = g->pixelScale, hz = g->ui->zoom;
    double W = g->sfx->width * zoom, H = g->sfx->height * zoom;
    std::vector<play::Box> hud;
    if (d.rockometer && d.rockometer->background && d.rockometer->background->visible) hud.push_back(play::onScreen(*d.rockometer->background, hz));
    if (d.combo && d.combo->text) hud.push_back(play::onScreen(*d.combo->text, hz));
    int shown = 0, cut = 0;
    auto* root = g->level->root2d.get();
    for (auto& c : root->children)
        for (auto& cc : c->children) {
            auto* t = dynamic_cast<h2d::Text*>(cc.get());
            if (!t || c->alpha <= 0.3 || !(t->text == rt::String("PERFECT") || t->text == rt::String("GOOD") || t->text == rt::String("MISS"))) continue;
            auto r = scene_rects::ink(*t, nullptr);
            play::Box b{r.x0 * zoom, r.y0 * zoom, r.x1 * zoom, r.y1 * zoom};
            bool whole = b.x0 >= 0 && b.y0 >= 0 && b.x1 <= W && b.y1 <= H;
            for (auto& o : hud) whole = whole && !b.meets(o);
            shown++;
            cut += !whole;
        }
    return std::to_string(shown) + " " + std::to_string(cut);
}

}  // namespace

// The duel reads at every window size a player may have: at 1280 x 720, 1920 x 1080 and 800 x 600
// the view holds the four lanes down to the strike line (drawn across them), the magus, the four
// players each under the lane his key strikes (Deza and Vadid, allies of the hero's team, stood
// in for), the gauge and the combo counter, all inside the window, the counter and the gauge clear
// of the lanes and the players; the hall fills the window, and every judgement's word is read
// whole, inside the window and clear of the gauge and the counter. (At 1280 x 720 the view cut the
// hero and Rariza at its bottom, showed neither Deza nor Vadid, and no lane nor line was drawn;
// the hero then stood under Vadid's lane and Vadid under his, the window's right was black beyond
// the hall at 1280 x 720 and 1920 x 1080, and at 800 x 600 the gauge hid Rariza's "PERFECT".)
TEST(PlayTestDDR, TheDuelReadsAtEveryWindowSize) {
    const int frames = TALK + 661;  // the notes falling, each lane struck
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto p = std::make_shared<Presser>();
        auto s = duel(p, frames);
        s.screen(w, h).watch("layout", duelLayout).watch("keys", laneByKeys).watch("words", judgementsWhole);
        s.screenshot(frames - 1, std::to_string(w) + "x" + std::to_string(h));
        auto r = play::play(s);
        ASSERT_EQ(r.watches["layout"].size(), size_t(frames)) << r.text();
        std::string layout = r.watches["layout"][size_t(frames - 1)];
        std::map<std::string, play::Box> parts;
        for (size_t at = 0, end; (end = layout.find(';', at)) != std::string::npos; at = end + 1) {
            char name[16] = {};
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            ASSERT_EQ(std::sscanf(layout.substr(at, end - at).c_str(), "%15s %d %d %d %d", name, &x0, &y0, &x1, &y1), 5) << layout;
            parts[name] = play::Box{double(x0), double(y0), double(x1), double(y1)};
        }
        int ww = 0, wh = 0;
        ASSERT_EQ(std::sscanf(layout.c_str() + layout.rfind("window"), "window %d %d", &ww, &wh), 2) << layout;
        EXPECT_GE(ww, w);
        EXPECT_GE(wh, h);
        const char* all[] = {"lane0", "lane1", "lane2", "lane3", "line", "deza", "hero", "vadid", "rariza", "magus", "gauge", "combo"};
        for (const char* name : all) {
            auto it = parts.find(name);
            if (it == parts.end()) {
                ADD_FAILURE() << name << " not drawn: " << layout;
                continue;
            }
            const play::Box& b = it->second;
            EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= w && b.y1 <= h) << name << " outside the window: " << layout;
        }
        // Each player under the lane his key strikes (the lane of the note struck back as he
        // swings), below the strike line; the HUD clear of the lanes and players.
        std::map<std::string, std::set<int>> laneOf;
        for (auto& k : r.watches["keys"])
            if (k != "-") laneOf[k.substr(0, k.find(' '))].insert(std::stoi(k.substr(k.find(' ') + 1)));
        for (const char* who : {"deza", "vadid", "hero", "rariza"}) {
            ASSERT_EQ(laneOf[who].size(), 1u) << who << " struck no lane, or several";
            int i = *laneOf[who].begin();
            const play::Box &lane = parts["lane" + std::to_string(i)], &fig = parts[who];
            double mid = (fig.x0 + fig.x1) / 2;
            EXPECT_TRUE(mid > lane.x0 && mid < lane.x1) << who << " not under lane " << i << ", his key's: " << layout;
            EXPECT_GE((fig.y0 + fig.y1) / 2, parts["line"].y1) << who << " above the strike line: " << layout;
        }
        // The hall to the window's edges: no band beyond it.
        const play::Box& hall = parts["hall"];
        EXPECT_TRUE(hall.x0 <= 0 && hall.y0 <= 0 && hall.x1 >= w && hall.y1 >= h) << "the window goes beyond the hall: " << layout;
        // Every judgement's word whole.
        int words = 0, cut = 0;
        for (auto& v : r.watches["words"]) {
            int a = 0, b = 0;
            if (std::sscanf(v.c_str(), "%d %d", &a, &b) == 2) words += a, cut += b;
        }
        EXPECT_GT(words, 20) << "judgements shown";
        EXPECT_EQ(cut, 0) << "judgements cut by the window's edge, the gauge or the counter";
        for (const char* hud : {"gauge", "combo"})
            for (const char* other : {"lane0", "lane1", "lane2", "lane3", "line", "deza", "hero", "vadid", "rariza", "magus"})
                EXPECT_FALSE(parts[hud].meets(parts[other])) << hud << " over " << other << ": " << layout;
        // The strike line in the picture: its light gold across the lanes.
        ASSERT_EQ(r.pictures.size(), 1u);
        const auto& pic = r.pictures[0];
        const play::Box& line = parts["line"];
        int y = int((line.y0 + line.y1) / 2), lit = 0, n = 0;
        for (int x = int(line.x0) + 1; x < int(line.x1) - 1; x++, n++) lit += play::near(pic.at(x, y), 0xFFF0C0FF, 40);
        EXPECT_GT(lit, n / 2) << "the strike line at y " << y;
        // And in the picture: the window's right and bottom edges show the hall's walls, not the
        // dark beyond it.
        auto dark = [](int red, int green, int blue) { return red < 48 && green < 40 && blue < 40; };
        EXPECT_LT(pic.share(pic.width - 8, 0, pic.width, pic.height, dark), 0.2) << "dark at the window's right";
        EXPECT_LT(pic.share(0, pic.height - 8, pic.width, pic.height, dark), 0.2) << "dark at the window's bottom";
    }
}

TEST(PlayTestDDR, MissesEndWithoutTheBanner) {
    auto p = std::make_shared<Presser>();
    p->every = 6;  // one note in six goes by
    auto report = play::play(duel(p, FRAMES));
    auto& w = report.watches["duel"];
    auto& score = report.watches["score"];
    ASSERT_EQ(int(w.size()), FRAMES) << report.text();
    EXPECT_EQ(firstWith(w, "banner"), -1);
    EXPECT_EQ(firstWith(w, "gameover"), -1);
    ASSERT_GT(firstWith(w, "beaten"), 0) << report.text();
    // Notes 6, 12, ..., 120 missed: the counter ends on the last two.
    int last = firstWith(w, "duel");
    while (last + 1 < int(w.size()) && w[size_t(last + 1)].find("duel") != std::string::npos) last++;
    EXPECT_EQ(score[size_t(last)], "122/122 combo 2");
    EXPECT_EQ(w.back(), "MagusHall beaten");
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

TEST(PlayTestDDR, NeverPressingLosesToTheGameOver) {
    auto p = std::make_shared<Presser>();
    p->never = true;
    const int frames = 2300;
    auto report = play::play(duel(p, frames));
    auto& w = report.watches["duel"];
    auto& score = report.watches["score"];
    ASSERT_EQ(int(w.size()), frames) << report.text();
    int over = firstWith(w, "gameover");
    ASSERT_GT(over, 0) << report.text();
    // Lost while the barrier still stands, long before the last nine notes: the barrier comes down
    // with the lost duel, in the frame the pad is given back; the script never resumes.
    int down = firstWith(w, "down");
    ASSERT_GT(down, 0);
    EXPECT_EQ(w[size_t(down)].find("rhythmpad"), std::string::npos) << w[size_t(down)];
    EXPECT_NE(w[size_t(down - 1)].find("rhythmpad"), std::string::npos) << w[size_t(down - 1)];
    EXPECT_LT(std::stoi(score[size_t(down)]), 122 - 9) << score[size_t(down)];
    EXPECT_EQ(firstWith(w, "beaten"), -1);
    EXPECT_EQ(firstWith(w, "banner"), -1);
    EXPECT_EQ(w.back().find("rhythmpad"), std::string::npos) << w.back();
    EXPECT_EQ(report.facts.life, std::optional<int32_t>(0));
    EXPECT_TRUE(report.errors.empty()) << report.text();
}

}  // namespace ddr_play_test
