// Play-tests of the rhythm duel in the real program: from the past capital the hero goes through
// the music hall's door, talks to the magus and accepts; key presses injected at the notes' hit
// times (the song following the sound system's clock, so runs repeat) play the song to a full combo,
// after which the script goes on, the pad explores again and the HUD shows its status. A run with
// misses ends without the banner; a run that never presses loses and reaches the game over.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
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
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "game/State.h"
#include "hxd/snd/Clock.h"
#include "logic/DDR.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/rhythm_presser.h"
#include "ui/UI.h"

namespace ddr_play_test {

using play::Scenario;

namespace {

using rhythm_presser::TALK;  // the frame the hero speaks to the magus
constexpr int FRAMES = 2800;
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
    // The fading copies of the combo counter: the most frames any one of them has stood.
    auto ages = std::make_shared<std::map<const void*, int>>();
    s.watch("glows", [ages] {
        auto* g = Game::inst.get();
        if (!g || !g->ui || !g->ui->s2d) return std::string("0");
        std::map<const void*, int> now;
        int oldest = 0;
        for (int i = 0; i < g->ui->s2d->numChildren(); i++) {
            auto* t = dynamic_cast<h2d::Text*>(g->ui->s2d->getChildAt(i).get());
            if (!t || t->alpha >= 1 || !t->text.endsWith(rt::String("x"))) continue;
            int age = (*ages)[t] + 1;
            now[t] = age;
            oldest = std::max(oldest, age);
        }
        *ages = now;
        return std::to_string(oldest);
    });
    auto report = play::play(s);
    // A hit's glow is gone within ten frames, before it stands wide and grey beside the counter.
    {
        int oldest = 0, glows = 0;
        for (auto& v : report.watches["glows"]) {
            oldest = std::max(oldest, std::stoi(v));
            glows += v == "1";
        }
        EXPECT_GT(glows, 0);
        EXPECT_LE(oldest, 10);
    }
    ASSERT_EQ(report.pictures.size(), 1u) << report.text();
    const auto& stage = report.pictures[0];
    EXPECT_EQ(stage.width, 960);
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
