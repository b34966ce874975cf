// Play-test of the futur Capital entered again in the real program, from chapter FCapital: entered
// from itself, its atlases meet their own kept textures and upload nothing; entered after the
// pyramid, whose atlases took those textures, they upload all again. Both pictures of the square
// must match: a skipped upload shows exactly what a full one shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/BigTexture.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/ZLevel3d.h"
#include "play/harness.h"

namespace capital_reentry_play_test {

using play::Scenario;

namespace {

// "Capital: skip skip" — the level and how each of its atlases was last flushed.
std::string atlasesWatch() {
    Game* g = Game::inst.get();
    auto* l = g ? dynamic_cast<map::ZLevel3d*>(g->level.get()) : nullptr;
    if (!l) return "none";
    std::string out = g->currentLevelId().utf8() + ":";
    for (auto& t : l->textures)
        if (t && t->size == 2048) out += t->uploadSkipped ? " skip" : " upload";
    return out;
}

}  // namespace

TEST(PlayTestCapitalReentry, AnEntryThatSkipsItsAtlasUploadsShowsWhatAFullUploadShows) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::FCapital).seed(3).frames(400);
    s.call(30, [] { Game::inst->logic->setLevel(rt::String("Capital"), rt::String("gate")); });
    s.call(160, [] { Game::inst->logic->setLevel(rt::String("Pyramid"), rt::String("start")); });
    s.call(250, [] { Game::inst->logic->setLevel(rt::String("Capital"), rt::String("gate")); });
    s.screenshot(140, "skipped").screenshot(390, "uploaded");
    s.watch("atlases", atlasesWatch);
    auto r = play::play(s);
    auto& w = r.watches["atlases"];
    ASSERT_EQ(w.size(), 400u);
    EXPECT_EQ(w[140].substr(0, 13), "Capital: skip") << w[140];
    EXPECT_EQ(w[140].find("upload"), std::string::npos) << w[140];
    EXPECT_EQ(w[200].substr(0, 7), "Pyramid") << w[200];
    EXPECT_EQ(w[390].substr(0, 15), "Capital: upload") << w[390];
    EXPECT_EQ(w[390].find("skip"), std::string::npos) << w[390];
    ASSERT_EQ(r.pictures.size(), 2u);
    auto& a = r.pictures[0];
    auto& b = r.pictures[1];
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // The rampart and the sky above the townsfolk (whose poses, and so shadows, differ between
    // the two moments): wrong atlas pixels would change the whole wall.
    int differ = 0, band = a.height * 4 / 9;
    for (int y = 0; y < band; y++)
        for (int x = 0; x < a.width; x++) {
            uint32_t p = a.at(x, y), q = b.at(x, y);
            int d = 0;
            for (int k = 8; k < 32; k += 8) d = std::max(d, std::abs(int((p >> k) & 255) - int((q >> k) & 255)));
            differ += d > 24;
        }
    EXPECT_LT(differ, a.width * band / 50) << differ << " pixels differ";
    // The girl by the tower (right, under the action button) wears her own colours: her
    // compressed texture once showed her all in bright green.
    for (auto* p : {&a, &b}) {
        int green = 0;
        for (int y = p->height / 2; y < p->height; y++)
            for (int x = p->width * 2 / 3; x < p->width; x++) {
                uint32_t c = p->at(x, y);
                int r = int(c >> 24), g = int((c >> 16) & 255), bl = int((c >> 8) & 255);
                green += g > 180 && g - r > 100 && g - bl > 100;
            }
        EXPECT_EQ(green, 0) << p->label;
    }
}

}  // namespace capital_reentry_play_test
