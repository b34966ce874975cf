// The picture puzzle's give-up path: cancel asks the give-up question and holds the cursor while it
// is open; "no" returns to the puzzle with the cursor where it was, "yes" shows the failure reveal,
// takes the puzzle away, gives the music back and calls the completion once with false.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "hud_fixture.h"
#include "h2d/Scene.h"
#include "hxd/Res.h"
#include "hxd/fs/MultiFileSystem.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "rt/Bytes.h"
#include "sprite3d_fixture.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace enigma_test {

using rt::String;
using rt::Value;

namespace {

rt::Ref<rt::Bytes> png(int w, int h, uint32_t rgb) { return rt::Bytes::of(gametest::flatPng(w, h, rgb)); }

}  // namespace

class EnigmaTest : public gametest::GameTest {
protected:
    Game* g = nullptr;
    rt::Ref<sprite3dtest::ContentFs> files;

    void SetUp() override {
        GameTest::SetUp();
        g = &startGame(stateAt("Outdoors", 0));
        // The puzzle's picture and the reveal's, layered over the fixture pack.
        files = rt::create<sprite3dtest::ContentFs>();
        files->files["extra/enigma/tower.png"] = png(96, 64, 0x806040);
        for (const char* p : {"zido01", "zido02", "zido03correct", "zido03incorrect", "zido04correct", "zido04incorrect"})
            files->files[std::string("extra/enigma/") + p + ".png"] = png(32, 32, 0x4060A0);
        auto pack = hxd::Res::get_loader()->fs;
        hxd::Res::get_loader()->dispose();
        auto multi = rt::create<hxd::fs::MultiFileSystem>(std::vector<rt::Ref<hxd::fs::FileSystem>>{files, pack});
        hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(multi)));
        // Three points in a row; the second is the answer.
        std::string db = R"({"sheets":[{"name":"enigma","columns":[{"name":"id","typeStr":"0"}],"lines":[
            {"id":"tower","index":2,"title":"Tower","desc":"Which window?","choices":[10,20,40,20,70,20],"answer":1}]}
          ],"customTypes":[],"compress":false})";
        Data::enigma = rt::create<cdb::IndexId>(cdb::Parser::parseUtf8(db), String("enigma"));
        auto t = rt::create<rt::Anon>();
        for (auto [k, v] : {std::pair{"exit_enigma", "Give up?"}, std::pair{"yes", "Yes"}, std::pair{"no", "No"}})
            t->set(String(k), Value(String(v)));
        Texts::DATA = t;
    }
    void TearDown() override {
        files = nullptr;
        GameTest::TearDown();
    }
    // One frame with the given presses: the game's queue (the puzzle's handler), then the HUD.
    void press(bool confirm, bool cancel = false, double x = 0) {
        auto& p = g->keys->pressed;
        p.confirm = confirm, p.cancel = cancel, p.xAxis = x;
        g->event->update(1);
        g->ui->update(1);
        p.confirm = p.cancel = false, p.xAxis = 0;
    }
    ui::Dialog* box() { return g->ui->windows.empty() ? nullptr : dynamic_cast<ui::Dialog*>(g->ui->windows[0].get()); }
    ui::SelectMenu* list() {
        for (auto& w : g->ui->windows)
            if (auto* m = dynamic_cast<ui::SelectMenu*>(w.get())) return m;
        return nullptr;
    }
    // Opens the puzzle and reads its two pages: the cursor then stands on the first point.
    void open(std::vector<int>& results) {
        g->logic->enigma(nullptr, String("tower"), [&results](bool ok) { results.push_back(ok ? 1 : 0); });
        ui::Dialog* d = box();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->text.utf8(), "N 03 - Tower#Which window?");
        int turns = 0;
        // The box closes after its last page and comes back on screen over the puzzle.
        for (; turns < 40 && d->onEnd; turns++) {
            press(false);
            press(true);
        }
        ASSERT_FALSE(d->onEnd) << "the text was not read through";
        EXPECT_FALSE(d->isRemoved());
    }
    // Answers the open give-up question: reads it, then chooses.
    void answer(bool yes) {
        ui::Dialog* q = nullptr;
        for (auto& w : g->ui->windows)
            if (auto* d = dynamic_cast<ui::Dialog*>(w.get()); d && d->text == String("Give up?")) q = d;
        ASSERT_TRUE(q);
        for (int i = 0; i < 40 && !list(); i++) {
            press(false);
            press(true);
        }
        ASSERT_TRUE(list());
        for (int i = 0; i < 30; i++) press(false, false, 1.0);  // ignored by the puzzle while it asks
        if (yes)
            press(true);
        else
            press(false, true);  // cancel takes the list's cancel line, "no"
        EXPECT_FALSE(list());
    }
    // Frames until the reveal has called the completion.
    void reveal(std::vector<int>& results) {
        size_t n = results.size();
        for (int i = 0; i < 1200 && results.size() == n; i++) press(false);
    }
};

TEST_F(EnigmaTest, GivingUpAsksFirstAndNoKeepsTheCursor) {
    g->logic->playMusic(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(String("sfxBank/loop.wav")));
    auto music = g->logic->currentSound;
    size_t sceneChildren = g->ui->s2d->children.size();
    std::vector<int> results;
    // "No": back to the puzzle with the cursor on the second point, which is the answer.
    open(results);
    press(false, false, 1.0);
    press(false, true);
    answer(false);
    press(true);
    reveal(results);
    ASSERT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(g->logic->currentSound, music);
    // "Yes": the failure reveal, the puzzle taken away, the music back, the completion once.
    open(results);
    press(false, false, 1.0);  // on the answer: giving up still fails
    press(false, true);
    answer(true);
    reveal(results);
    ASSERT_EQ(results, (std::vector<int>{1, 0}));
    EXPECT_EQ(g->logic->currentSound, music);
    EXPECT_TRUE(g->ui->windows.empty());
    for (int i = 0; i < 60; i++) press(false);
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(g->ui->s2d->children.size(), sceneChildren);  // veil, picture, back button and black gone
}

}  // namespace enigma_test
