// Play-tests of the pause menu, the choice lists, the shop, the name entry and the level-up
// screen in the real program over the sample adventure: a red potion drunk from the items page,
// a purchase and a sale in the merchant's shop, a name typed and then said, a volume that reaches
// the settings file, and the menus read back at the colours of the generated pictures.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h2d/col/Point.h"
#include "h2d/Text.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/Save.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "ui/Dialog.h"
#include "ui/LevelUp.h"
#include "ui/Menu.h"
#include "ui/MenuItems.h"
#include "ui/SelectMenu.h"
#include "ui/Shop.h"
#include "ui/UI.h"

namespace menus_play_test {

using play::Scenario;
using play::SamplePng;
using play::hudPixel;

namespace {

rt::Ref<logic::Script> merchant;

// Loads the merchant's library and runs one of its functions.
void runMerchant(const char* f) {
    const char* path = "extra/script/antik/Merchant.js";
    merchant = rt::create<logic::Script>(rt::String("Merchant"), rt::String(path));
    merchant->load(hxd::Res::load(rt::String(path))->toText());
    merchant->call(rt::String(f), {}, [] {});
}

int32_t count(const char* id) { return Game::inst->logic->itemCount(rt::String(id)); }

// The level's monsters play no part in the menus: their slots and monsters go before they wake.
void clearMonsters() {
    if (!Game::inst) return;
    std::vector<rt::Ref<ent::Entity>> gone;
    for (auto& e : Game::inst->entities)
        if (e->kind.tag == ent::EntityKind::ESlot || e->kind.tag == ent::EntityKind::EMob) gone.push_back(e);
    for (auto& e : gone) e->remove();
}

// Plays the scenario with the level's monsters taken away on its first frames, on half the
// desktop's size each way unless it chose its screen (the pictures are read in the HUD's own
// pixels). The README's pictures keep that size; the other cases run on the small screen.
play::Report playMenus(Scenario s) {
    if (s.screenSize.empty()) s.halfScreen();
    s.call(0, clearMonsters).call(1, clearMonsters);
    return play::play(s);
}

// A key pressed on one frame and released on the next.
Scenario& key(Scenario& s, int frame, int32_t sym) { return s.keyDown(frame, sym).keyUp(frame + 1, sym); }

// The windows open, in order, after "paused" or "playing": " list<N>" for a choice list of N lines,
// " dialog" for a speech box, " window" for any other.
std::string openWindows() {
    std::string t = Game::inst->ui->isPaused() ? "paused" : "playing";
    for (auto& w : Game::inst->ui->windows) {
        auto* l = dynamic_cast<ui::SelectMenu*>(w.get());
        t += l ? " list" + std::to_string(l->choices.size()) : dynamic_cast<ui::Dialog*>(w.get()) ? " dialog" : " window";
    }
    return t;
}

// The pause menu's page, or "-" without a pause menu.
std::string menuPage() {
    auto& hud = *Game::inst->ui;
    auto* m = hud.pause ? dynamic_cast<ui::Menu*>(hud.pause->win.get()) : nullptr;
    return m ? std::to_string(m->curWindow) : std::string("-");
}

// The pause menu opened on frame 10 at its first page, the settings page on 14, its exit line
// reached by frame 49.
void toSettingsExitLine(Scenario& s) {
    s.call(5, [] { Game::inst->state->menu = 0; });
    key(s, 10, SDLK_p);
    key(s, 14, SDLK_LEFT);
    for (int f : {40, 44, 48}) key(s, f, SDLK_DOWN);
}

}  // namespace

TEST(PlayTestMenus, RedPotionFromTheItemsPage) {
    SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px) << "run from the build folder after the content generator";
    Scenario s;
    s.frames(260).call(5, [] {
        auto& st = *Game::inst->state;
        st.inventory.clear();
        Game::inst->logic->quickAddItem(rt::String("RedPotion"));
        Game::inst->logic->quickAddItem(rt::String("RedPotion"));
        st.menu = 0;
        Game::inst->heroApi->set_life(10);
        // The name a new game asks for, which the hero page shows.
        if (!st.playerCharNames) st.playerCharNames = rt::create<rt::StringMap>();
        st.playerCharNames->set(rt::String("Hero"), rt::Value(rt::String("Qorn")));
        // A hero some way into the story, for the gallery's picture of the page: a sword, an
        // armour and boots worn, two allies, two of the magic keys; the belt's slot still empty.
        const char* worn[] = {"BronzeSword", "BronzeArmor", "SmugBoots"};
        st.equip.resize(4);
        for (int slot = 0; slot < 3; slot++) {
            Game::inst->logic->quickAddItem(rt::String(worn[slot]));
            st.equip[size_t(slot)] = rt::String(worn[slot]);
        }
        for (const char* key : {"MagiKey1", "MagiKey2"}) Game::inst->logic->quickAddItem(rt::String(key));
        st.addTeam(rt::String("Deza"));
        st.addTeam(rt::String("Vadid"));
    });
    key(s, 10, SDLK_p);
    key(s, 20, SDLK_RIGHT);   // to the items page
    key(s, 50, SDLK_RETURN);  // the red potion: the question
    key(s, 56, SDLK_RETURN);  // its text shown whole
    key(s, 60, SDLK_RETURN);  // and read
    key(s, 80, SDLK_RETURN);  // yes
    s.screenshot(15, "hero").screenshot(45, "items");
    s.watch("life", [] {
        return std::to_string(Game::inst->heroApi->get_life()) + "/" + std::to_string(Game::inst->state->get_maxLife());
    });
    s.watch("potions", [] { return std::to_string(count("RedPotion")); });
    s.watch("paused", [] { return std::string(Game::inst->ui->isPaused() ? "yes" : "no"); });
    s.watch("hud", [] {
        auto& hud = *Game::inst->ui;
        return std::to_string(hud.s2d->width) + " " + std::to_string(hud.height);
    });
    s.watch("page", menuPage);
    auto r = playMenus(s);
    auto& life = r.watches["life"];
    ASSERT_EQ(life.size(), 260u) << r.text();
    EXPECT_EQ(r.watches["page"][15], "0");
    EXPECT_EQ(r.watches["page"][45], "1");
    EXPECT_EQ(r.watches["paused"][79], "yes");
    EXPECT_EQ(r.watches["paused"][85], "no");
    EXPECT_EQ(r.watches["potions"][85], "1");
    std::string full = life.back().substr(life.back().find('/') + 1);
    EXPECT_EQ(life.back(), full + "/" + full) << r.text();
    EXPECT_NE(life[82], life.back());  // healed over time, not at once
    // The pause menu at the colours of the sheet: the tab bar and the hero page's lit tab.
    ASSERT_EQ(r.pictures.size(), 2u);
    int hw = 0, hh = 0;
    ASSERT_EQ(sscanf(r.watches["hud"][15].c_str(), "%d %d", &hw, &hh), 2);
    auto& p = r.pictures[0];
    double bx = (hw - 116) >> 1, by = hh - 25 - 4;
    EXPECT_TRUE(play::near(hudPixel(p, hw, bx + 110, by + 12), sheet.at(292 + 110, 140 + 12)));
    EXPECT_TRUE(play::near(hudPixel(p, hw, bx + 8 + 10, by + 3 + 10), sheet.at(300 + 10, 185 + 10)));
    // The items page lights its own tab.
    EXPECT_TRUE(play::near(hudPixel(r.pictures[1], hw, bx + 28 + 10, by + 3 + 10), sheet.at(320 + 10, 185 + 10)));
}

// The later chapters' items on the items page, each with its own picture (the sample content test
// compares the pictures; this shows them where the player sees them).
TEST(PlayTestMenus, TheLaterItemsOnTheItemsPage) {
    Scenario s;
    s.screen(480, 270).frames(60).call(5, [] {
        auto& st = *Game::inst->state;
        st.inventory.clear();
        for (const char* id : {"Boat", "NESPad", "PirateFlag", "SteelBelt", "SteelBoots", "LastArmor", "LastBoots",
                               "LastBelt", "SmugBelt", "SmugBoots", "Radar", "WingTravel", "MissingRail", "LibKey",
                               "SewersGem", "SteelSword"})
            Game::inst->logic->quickAddItem(rt::String(id));
        st.menu = 0;
    });
    key(s, 10, SDLK_p);
    key(s, 20, SDLK_RIGHT);  // to the items page
    s.screenshot(45, "items");
    s.watch("page", menuPage);
    s.watch("count", [] { return std::to_string(Game::inst->state->inventory.size()); });
    // The HUD's width, then each shown line's icon and name: where they stand on the screen.
    s.watch("lines", [] {
        auto& hud = *Game::inst->ui;
        auto* m = hud.pause ? dynamic_cast<ui::Menu*>(hud.pause->win.get()) : nullptr;
        auto* page = m ? dynamic_cast<ui::MenuItems*>(m->win.get()) : nullptr;
        if (!page) return std::string("-");
        std::string out = std::to_string(hud.s2d->width);
        for (auto& row : page->scroll->children) {
            h2d::Sprite *icon = nullptr, *name = nullptr;
            for (auto& c : row->children) {
                if (!icon && dynamic_cast<h2d::Bitmap*>(c.get())) icon = c.get();
                if (!name && dynamic_cast<h2d::Text*>(c.get())) name = c.get();
            }
            if (!icon || !name) continue;
            auto a = icon->localToGlobal(), b = name->localToGlobal();
            out += " " + std::to_string(int(a->x)) + "," + std::to_string(int(a->y)) + "," + std::to_string(int(b->x));
        }
        return out;
    });
    auto r = playMenus(s);
    ASSERT_EQ(r.watches["page"].size(), 60u) << r.text();
    EXPECT_EQ(r.watches["page"][45], "1");
    EXPECT_EQ(r.watches["count"][45], "16");
    ASSERT_EQ(r.pictures.size(), 1u);
    // Each of the first seven lines (those the page's window shows) keeps a gap of three columns of
    // its bar between its icon and its name: the columns just left of the name's first ink are
    // the bar's colour from top to bottom of the icon.
    const auto& p = r.pictures[0];
    std::vector<int> v;
    {
        const std::string& w = r.watches["lines"][45];
        for (size_t i = 0; i <= w.size();) {
            size_t j = w.find_first_of(" ,", i);
            if (j == std::string::npos) j = w.size();
            if (j > i) v.push_back(std::stoi(w.substr(i, j - i)));
            i = j + 1;
        }
    }
    ASSERT_GE(v.size(), 1u + 3 * 7) << r.watches["lines"][45];
    double k = double(p.width) / v[0];
    auto differs = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int sh : {24, 16, 8}) d += std::abs(int(a >> sh & 255) - int(b >> sh & 255));
        return d > 40;
    };
    for (int line = 0; line < 7; line++) {
        int ix = int(v[size_t(1 + 3 * line)] * k), iy = int(v[size_t(2 + 3 * line)] * k), nx = int(v[size_t(3 + 3 * line)] * k);
        int y0 = iy + int(2 * k), y1 = iy + int(14 * k);  // inside the line's bar, clear of the next one
        uint32_t bar = p.at(nx + int(150 * k), y0 + 1);  // past the longest name
        auto ink = [&](int x) {
            for (int y = y0; y < y1; y++)
                if (differs(p.at(x, y), bar) && differs(p.at(x, y), p.at(nx + int(150 * k), y))) return true;
            return false;
        };
        int first = nx;
        while (first < nx + int(8 * k) && !ink(first)) first++;
        int blank = 0;
        while (first - blank - 1 > ix && !ink(first - blank - 1)) blank++;
        EXPECT_GE(blank, int(3 * k)) << "line " << line << ": the icon touches its name (" << blank << " columns between)";
    }
}

namespace {

// The merchant's list as a player opens it: watched for its place and pointer.
Scenario& watchMerchantList(Scenario& s) {
    s.watch("list", [] {
        auto& w = Game::inst->ui->windows;
        for (size_t i = w.size(); i-- > 0;)
            if (auto* l = dynamic_cast<ui::SelectMenu*>(w[i].get()))
                return std::to_string(int(l->get_x())) + " " + std::to_string(int(l->get_y())) + " " +
                       std::to_string(l->curChoice);
        return std::string("-");
    });
    return s.watch("hud", [] {
        auto& hud = *Game::inst->ui;
        return std::to_string(hud.s2d->width) + " " + std::to_string(hud.height);
    });
}

// The main list at the dialog box's colours, its pointer on the first line, at the picture's
// frame (8 unless given).
void expectMerchantList(const play::Report& r, const SamplePng& dialog, size_t frame = 8) {
    int hw = 0, hh = 0, lx = 0, ly = 0, cur = -1;
    ASSERT_TRUE(r.watches.at("hud").size() > frame && r.watches.at("list").size() > frame) << r.text();
    ASSERT_EQ(sscanf(r.watches.at("hud")[frame].c_str(), "%d %d", &hw, &hh), 2);
    ASSERT_EQ(sscanf(r.watches.at("list")[frame].c_str(), "%d %d %d", &lx, &ly, &cur), 3);
    EXPECT_EQ(cur, 0);
    ASSERT_EQ(r.pictures.size(), 1u);
    // The box's top-left corner piece is the picture's own.
    EXPECT_TRUE(play::near(hudPixel(r.pictures[0], hw, lx + 1, ly + 1), dialog.at(1, 1)));
}

}  // namespace

// The trade, on the small screen (the README's picture of the list is
// TheMerchantsListAsTheReadmeShowsIt's).
TEST(PlayTestMenus, BuyAndSellAtTheMerchant) {
    SamplePng dialog("ui/dialog.png");
    ASSERT_TRUE(dialog.px);
    Scenario s;
    s.screen(480, 270).frames(470).call(5, [] {
        Game::inst->state->gold = 100;
        Game::inst->state->inventory.clear();
        runMerchant("market");
    });
    key(s, 10, SDLK_RETURN);  // buy
    key(s, 14, SDLK_RETURN);  // the green potion: the question
    key(s, 18, SDLK_RETURN);  // its text shown whole
    key(s, 22, SDLK_RETURN);  // and read
    key(s, 40, SDLK_RETURN);  // yes
    key(s, 380, SDLK_BACKSPACE);  // the item received (its pop-up goes by itself): back to the main list
    key(s, 384, SDLK_DOWN);
    key(s, 388, SDLK_RETURN);  // sell
    key(s, 392, SDLK_RETURN);  // the potion: the question
    key(s, 396, SDLK_RETURN);
    key(s, 400, SDLK_RETURN);
    key(s, 420, SDLK_RETURN);  // yes
    key(s, 440, SDLK_BACKSPACE);  // leave
    s.screenshot(8, "list");
    s.watch("gold", [] { return std::to_string(Game::inst->state->gold); });
    s.watch("potions", [] { return std::to_string(count("GreenPotion")); });
    s.watch("done", [] { return std::string(Game::inst->logic->hasFlag(rt::String("market_done")) ? "yes" : "no"); });
    auto r = playMenus(watchMerchantList(s));
    auto& gold = r.watches["gold"];
    ASSERT_EQ(gold.size(), 470u) << r.text();
    EXPECT_EQ(gold[45], "90") << r.text();  // the price of a green potion
    EXPECT_EQ(r.watches["potions"][45], "1");
    EXPECT_EQ(gold[425], "92") << r.text();  // ceil(0.2 x 10) back
    EXPECT_EQ(r.watches["potions"][425], "0");
    EXPECT_EQ(r.watches["done"].back(), "yes") << r.text();
    expectMerchantList(r, dialog);
}

// The merchant's list once opened, on half the desktop's size each way: the README's picture.
TEST(PlayTestMenus, TheMerchantsListAsTheReadmeShowsIt) {
    SamplePng dialog("ui/dialog.png");
    ASSERT_TRUE(dialog.px);
    Scenario s;
    s.frames(40).call(5, [] {
        Game::inst->state->gold = 100;
        Game::inst->state->inventory.clear();
        runMerchant("market");
    });
    s.screenshot(38, "list");
    auto r = playMenus(watchMerchantList(s));
    expectMerchantList(r, dialog, 38);
    // The gold panel has slid in whole (three frames after the list opened it stood past the
    // screen's right edge): its white figures show in its place, the HUD's last 32 pixels from
    // y 4 to 19.
    int hw = 0, hh = 0;
    ASSERT_EQ(sscanf(r.watches.at("hud")[38].c_str(), "%d %d", &hw, &hh), 2);
    const auto& p = r.pictures[0];
    double k = double(p.width) / hw;
    int white = 0;
    for (int y = int(4 * k); y < int(19 * k); y++)
        for (int x = int((hw - 32) * k); x < p.width; x++) white += p.at(x, y) == 0xFFFFFFFF;
    EXPECT_GT(white, 0) << "the gold figures";
}

TEST(PlayTestMenus, TypedNameShowsInTheNextSpeechBox) {
    Scenario s;
    s.screen(480, 270).frames(120).call(5, [] { runMerchant("naming"); });
    // From the done action: down to row 0, right to "b", then "o" and "b", then up and left to done.
    int f = 10;
    for (int32_t k : {SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_RETURN, SDLK_RIGHT,
                      SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN, SDLK_UP, SDLK_LEFT, SDLK_RETURN}) {
        key(s, f, k);
        f += 3;
    }
    s.watch("said", [] {
        for (auto& w : Game::inst->ui->windows)
            if (auto* t = dynamic_cast<ui::Dialog*>(w.get())) return t->text.utf8();
        return std::string("-");
    });
    auto r = playMenus(s);
    auto& said = r.watches["said"];
    ASSERT_EQ(said.size(), 120u) << r.text();
    EXPECT_EQ(said.back(), "From now on, call me Bob.") << r.text();
}

TEST(PlayTestMenus, VolumeReachesTheSettingsFile) {
    Scenario s;
    s.screen(480, 270).frames(90).call(5, [] { Game::inst->state->menu = 0; });
    key(s, 10, SDLK_p);
    key(s, 14, SDLK_LEFT);  // the settings page, before the hero page
    key(s, 40, SDLK_DOWN);  // the sound-effect volume
    key(s, 44, SDLK_RETURN);
    key(s, 60, SDLK_p);  // closing writes the settings
    s.watch("sfx", [] { return GameProps::Props->get(rt::String("sfxVolume")).toString().utf8(); });
    // The volume as the settings file on disk holds it.
    s.watch("file", [] {
        auto bytes = hxd::Save::readFile(std::string(std::getenv("QV_DOCUMENTS")) + "/props.sav");
        size_t at = bytes ? bytes->find("sfxVolume") : std::string::npos;
        if (at == std::string::npos) return std::string("-");
        size_t end = bytes->find_first_not_of("0123456789", at + 10);
        return bytes->substr(at + 9, end - at - 9);
    });
    auto r = playMenus(s);
    auto& sfx = r.watches["sfx"];
    ASSERT_EQ(sfx.size(), 90u) << r.text();
    EXPECT_EQ(sfx[30], "10");
    EXPECT_EQ(sfx.back(), "9");
    // Stored at once, the page still open: a window closed then keeps it.
    EXPECT_EQ(r.watches["file"][30], "i10") << r.text();
    EXPECT_EQ(r.watches["file"][50], "i9") << r.text();
    auto it = r.documents.find("props.sav");
    ASSERT_NE(it, r.documents.end()) << r.text();
    size_t at = it->second.find("sfxVolume");
    ASSERT_NE(at, std::string::npos) << it->second;
    EXPECT_NE(it->second.substr(at, 16).find('9'), std::string::npos) << it->second;
}

// The settings page's "Leave the game?" answered no (every time it is asked), then the pause
// closed: no list of the page stays behind, and a confirm after it reaches no freed menu.
TEST(PlayTestMenus, LeaveQuestionAnsweredNoThenPauseClosed) {
    Scenario s;
    s.screen(480, 270).frames(200);
    toSettingsExitLine(s);
    key(s, 52, SDLK_RETURN);  // "Leave the game?"
    for (int f : {60, 66}) key(s, f, SDLK_RETURN);  // through the question's speech box
    for (int f = 53; f < 100; f++)
        s.call(f, [] {
            // The yes/no list answers no, by the list's own taking of its choice.
            for (auto& w : Game::inst->ui->windows)
                if (auto* l = dynamic_cast<ui::SelectMenu*>(w.get()))
                    if (l->choices.size() == 2 && l->choices[1].isCancel) {
                        l->curChoice = 1;
                        l->forceValid = true;
                    }
        });
    key(s, 100, SDLK_p);  // the pause closes
    key(s, 120, SDLK_RETURN);
    s.watch("windows", openWindows);
    auto r = playMenus(s);
    auto& w = r.watches["windows"];
    ASSERT_EQ(w.size(), 200u) << r.text();
    // The question was asked and answered, and the settings list came back under the pause menu.
    bool asked = false, answered = false, back = false;
    for (int f = 52; f < 100; f++) {
        asked = asked || w[size_t(f)].find("dialog") != std::string::npos;
        answered = answered || w[size_t(f)].find("list2") != std::string::npos;
        back = back || (answered && w[size_t(f)].find("list4") != std::string::npos);
    }
    EXPECT_TRUE(asked && answered && back) << r.text();
    for (int f = 105; f < 200; f++) {
        EXPECT_EQ(w[size_t(f)].substr(0, 7), "playing") << f << " " << r.text();
        EXPECT_EQ(w[size_t(f)].find("list"), std::string::npos) << f << " " << r.text();
    }
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// The settings page's exit line taken while the page slides away (the menu turned to the next
// page a moment before): the page goes while "Leave the game?" is open. Answered no with the keys,
// then the pause closed: no list of the gone page may be left as the only window, and a confirm
// after it must reach no freed pause menu.
TEST(PlayTestMenus, LeaveQuestionOfASlidingPageThenPauseClosed) {
    Scenario s;
    s.screen(480, 270).frames(150);
    toSettingsExitLine(s);
    key(s, 52, SDLK_RIGHT);   // the menu turns to the next page: the settings page slides away
    key(s, 54, SDLK_RETURN);  // its list still takes the exit line: "Leave the game?"
    key(s, 62, SDLK_RETURN);  // the question shown whole
    key(s, 68, SDLK_RETURN);  // and read: the yes/no list
    key(s, 92, SDLK_DOWN);    // "no"
    key(s, 98, SDLK_RETURN);  // taken
    key(s, 112, SDLK_p);      // the pause closes
    for (int f : {118, 122, 126}) key(s, f, SDLK_DOWN);  // where a list left behind has its exit line
    key(s, 130, SDLK_RETURN);
    s.watch("windows", openWindows);
    s.watch("page", menuPage);
    auto r = playMenus(s);
    auto& w = r.watches["windows"];
    ASSERT_EQ(w.size(), 150u) << r.text();
    // The question was asked on the sliding page and answered, and the menu had turned meanwhile.
    EXPECT_EQ(r.watches["page"][50], "4") << r.text();
    EXPECT_EQ(r.watches["page"][60], "0") << r.text();
    bool asked = false, answered = false;
    for (int f = 54; f < 98; f++) {
        asked = asked || w[size_t(f)].find("dialog") != std::string::npos;
        answered = answered || w[size_t(f)].find("list2") != std::string::npos;
    }
    EXPECT_TRUE(asked && answered) << r.text();
    for (int f = 100; f < 112; f++) EXPECT_EQ(w[size_t(f)], "paused window window") << f << " " << r.text();
    for (int f = 114; f < 150; f++) EXPECT_EQ(w[size_t(f)], "playing") << f << " " << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

// The items page closed while its equip question is open, twenty times by the keys: the page and
// its question go with the pause menu each time (the question's choices held the page, and the
// page held the question), so the live objects come back to their count.
TEST(PlayTestMenus, TheItemsPageClosedWithItsEquipQuestionOpenLeavesNothing) {
    constexpr int CYCLES = 20, SPAN = 40, FIRST = 10;
    Scenario s;
    s.screen(480, 270).frames(FIRST + CYCLES * SPAN).call(5, [] {
        auto& st = *Game::inst->state;
        st.inventory.clear();
        // The old sword first, then the steel one, which the hero wears: the first line is a
        // weapon the hero does not wear, whose banner asks to equip it.
        Game::inst->logic->quickAddItem(rt::String("Sword"));
        Game::inst->logic->quickAddItem(rt::String("SteelSword"));
    });
    for (int i = 0; i < CYCLES; i++) {
        const int base = FIRST + i * SPAN;
        s.call(base - 1, [] { Game::inst->state->menu = 0; });
        key(s, base, SDLK_p);
        key(s, base + 8, SDLK_RIGHT);    // to the items page
        key(s, base + 20, SDLK_RETURN);  // the old sword: its banner and the equip question
        key(s, base + 28, SDLK_p);       // the pause closes, the question still open
    }
    s.watch("windows", openWindows);
    s.watch("page", menuPage);
    s.watch("live", [] { return std::to_string(play::liveObjects()); });
    auto r = playMenus(s);
    auto& w = r.watches["windows"];
    ASSERT_EQ(w.size(), size_t(FIRST + CYCLES * SPAN)) << r.text();
    for (int i = 0; i < CYCLES; i++) {
        const int base = FIRST + i * SPAN;
        EXPECT_EQ(r.watches["page"][size_t(base + 26)], "1") << i << " " << r.text();
        EXPECT_NE(w[size_t(base + 26)].find("list2"), std::string::npos) << i << " " << w[size_t(base + 26)];
        EXPECT_EQ(w[size_t(base + SPAN - 2)], "playing") << i << " " << r.text();
    }
    // Counted as the last cycle ends, against the same moment of the second (the first made what
    // the page keeps for later opens).
    long second = std::stol(r.watches["live"][size_t(FIRST + 2 * SPAN - 2)]);
    long last = std::stol(r.watches["live"][size_t(FIRST + CYCLES * SPAN - 2)]);
    EXPECT_EQ(last, second) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

TEST(PlayTestMenus, LevelUpPanelRises) {
    SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px);
    Scenario s;
    s.frames(420).call(5, [] {
        auto& st = *Game::inst->state;
        // The name a new game asks for, which the hero page shows too.
        if (!st.playerCharNames) st.playerCharNames = rt::create<rt::StringMap>();
        st.playerCharNames->set(rt::String("Hero"), rt::Value(rt::String("Qorn")));
        Game::inst->logic->giveXP(rt::String("Hero"), *st.level, logic::Logic::getNextXPLevel(st.level->level));
    });
    s.watch("title", [] {
        for (auto& w : Game::inst->ui->windows)
            if (auto* l = dynamic_cast<ui::LevelUp*>(w.get()); l && l->box)
                for (auto& c : l->box->children)
                    if (auto* t = dynamic_cast<h2d::Text*>(c.get()); t && c != l->levelText) return t->text.utf8();
        return std::string("-");
    });
    s.watch("panel", [] {
        for (auto& w : Game::inst->ui->windows)
            if (auto* l = dynamic_cast<ui::LevelUp*>(w.get()))
                return std::to_string(int(l->get_x()) + int(l->box->x)) + " " + std::to_string(int(l->box->y)) + " " +
                       std::to_string(l->shown.size());
        return std::string("-");
    });
    s.watch("hud", [] {
        auto& hud = *Game::inst->ui;
        return std::to_string(hud.s2d->width) + " " + std::to_string(hud.height);
    });
    s.watch("number", [] {
        for (auto& w : Game::inst->ui->windows)
            if (auto* l = dynamic_cast<ui::LevelUp*>(w.get()); l && l->levelText)
                return std::to_string(int(l->levelText->x)) + " " + std::to_string(int(l->levelText->y)) + " " +
                       std::to_string(int(l->levelText->get_textWidth()));
        return std::string("-");
    });
    key(s, 400, SDLK_RETURN);
    s.screenshot(230, "panel");
    auto r = playMenus(s);
    auto& panel = r.watches["panel"];
    ASSERT_EQ(panel.size(), 420u) << r.text();
    int px = 0, py = 0, shown = 0, hw = 0, hh = 0;
    ASSERT_EQ(sscanf(panel[230].c_str(), "%d %d %d", &px, &py, &shown), 3) << r.text();
    ASSERT_EQ(sscanf(r.watches["hud"][230].c_str(), "%d %d", &hw, &hh), 2);
    EXPECT_EQ(py, hh - 40 - 20);
    EXPECT_GE(shown, 1);
    EXPECT_EQ(panel.back(), "-");  // confirm closed it
    // The panel names the hero as the pause menu's hero page does: by the name he was given.
    EXPECT_EQ(r.watches["title"][230].rfind("Qorn ", 0), 0u) << r.watches["title"][230];
    // The panel's frame, stretched from the sheet's middle, under the darkened screen's half.
    ASSERT_EQ(r.pictures.size(), 1u);
    uint32_t seen = hudPixel(r.pictures[0], hw, px + 45, py + 19), want = sheet.at(60, 408 + 19);
    EXPECT_TRUE(play::near(seen, want, 3)) << std::hex << seen << " " << want;
    // The divider between the title's cream and the counters' brown (row 17) and the row under it
    // keep their colours across the panel: the gains' markers and "+N" stand clear of it.
    for (int y : {17, 18}) {
        int off = 0;
        for (int x = 2; x < 137; x++) off += !play::near(hudPixel(r.pictures[0], hw, px + x, py + y), sheet.at(60, 408 + y), 6);
        EXPECT_EQ(off, 0) << "pixels on the panel's row " << y;
    }
    // The new level reads on the panel's cream: its digits are drawn dark (white ones were lost).
    int nx = 0, ny = 0, nw = 0;
    ASSERT_EQ(sscanf(r.watches["number"][230].c_str(), "%d %d %d", &nx, &ny, &nw), 3) << r.text();
    EXPECT_GT(nw, 0);
    uint32_t darkest = 0xFF;
    for (int y = ny; y < ny + 10; y++)
        for (int x = nx; x < nx + nw; x++) darkest = std::min(darkest, hudPixel(r.pictures[0], hw, px + x, py + y) >> 24);
    EXPECT_LT(darkest, 0x80u) << "the level number's darkest red";
}

}  // namespace menus_play_test
