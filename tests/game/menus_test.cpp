// The pause menu and its pages, the choice list, the shop, the level-up screen and the name entry
// on a headless game: page order and swipes, the hero page's numbers, potion healing, list
// navigation and taking, shop prices and greying, name typing, level-up timelines, the radar's
// range and zones, and the objects the menu leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "hxd/Timer.h"
#include "logic/Logic.h"
#include "rt/Object.h"
#include "ui/Banners.h"
#include "ui/Bar.h"
#include "ui/ChooseName.h"
#include "ui/Cursor.h"
#include "ui/LevelUp.h"
#include "ui/Menu.h"
#include "ui/MenuHero.h"
#include "ui/MenuItems.h"
#include "ui/MenuKit.h"
#include "ui/MenuRadar.h"
#include "ui/MenuSettings.h"
#include "ui/SelectMenu.h"
#include "ui/Shop.h"
#include "ui/UI.h"

namespace menus_test {

using gametest::GameTest;
using rt::String;

namespace {

ui::Choice line(const char* text, rt::Callback<void()> callb = nullptr, bool isCancel = false) {
    ui::Choice c;
    c.text = String(text);
    c.callb = std::move(callb);
    c.isCancel = isCancel;
    return c;
}

// The last choice list the HUD holds, or null.
ui::SelectMenu* topList(Game& g) {
    for (size_t i = g.ui->windows.size(); i-- > 0;)
        if (auto* l = dynamic_cast<ui::SelectMenu*>(g.ui->windows[i].get())) return l;
    return nullptr;
}

// One update of the game's callback queue, a sixtieth of a second on the frame clock.
void tick(Game& g) {
    hxd::Timer::deltaT = 1.0 / 60;
    g.event->update(1);
}

// One HUD update with these presses.
void press(Game& g, double yAxis, bool confirm = false, bool cancel = false, double xAxis = 0) {
    g.keys->pressed = Keys::Actions{};
    g.keys->pressed.yAxis = yAxis;
    g.keys->pressed.xAxis = xAxis;
    g.keys->pressed.confirm = confirm;
    g.keys->pressed.cancel = cancel;
    g.ui->update(1);
    g.keys->pressed = Keys::Actions{};
}

// Takes line `index` of the top list once its cool-down is over.
void take(Game& g, int32_t index) {
    ui::SelectMenu* l = topList(g);
    ASSERT_TRUE(l);
    l->curChoice = index;
    rt::Ref<ui::SelectMenu> keep(l);
    for (int i = 0; i < 30 && !l->isRemoved(); i++) press(g, 0, true);
    ASSERT_TRUE(l->isRemoved());
}

// Closes the question's speech box (a confirm of a later update of whichever runs it), then
// answers yes or no.
void answer(Game& g, bool yes) {
    for (int i = 0; i < 3; i++) {
        g.keys->pressed.confirm = true;
        tick(g);
        g.ui->update(1);
    }
    g.keys->pressed = Keys::Actions{};
    take(g, yes ? 0 : 1);
}

void addItem(Game& g, const char* id, int32_t qty = 1) {
    for (int i = 0; i < qty; i++) g.logic->quickAddItem(String(id));
}

int32_t count(Game& g, const char* id) { return g.logic->itemCount(String(id)); }

// A game in a fixture level whose item rows are the fixture database's.
class MenusTest : public GameTest {
protected:
    Game& start() {
        State::services.itemRow = State::programServices().itemRow;
        Game& g = startGame(stateAt("HouseInterior", 0));
        g.state->inventory.clear();
        return g;
    }
};

}  // namespace

TEST(MenuPages, OrderSkipsPagesWithoutContent) {
    auto m = rt::createEmpty<ui::Menu>();
    struct Row {
        bool items, cards, radar;
        int from, next, prev;
    };
    for (Row r : {Row{false, false, false, 0, 4, 4}, Row{false, false, false, 4, 0, 0},
                  Row{false, false, true, 0, 3, 4}, Row{false, false, true, 3, 4, 0},
                  Row{true, true, true, 1, 2, 0}, Row{true, true, true, 4, 0, 3},
                  Row{true, false, false, 1, 4, 0}, Row{false, true, false, 4, 0, 2},
                  Row{false, false, false, 5, 0, 4}, Row{true, true, true, 5, 0, 4}}) {
        m->hasItems = r.items, m->hasCards = r.cards, m->hasRadar = r.radar;
        EXPECT_EQ(m->nextPage(r.from, 1), r.next) << r.items << r.cards << r.radar << " from " << r.from;
        EXPECT_EQ(m->nextPage(r.from, -1), r.prev) << r.items << r.cards << r.radar << " from " << r.from;
    }
    // A swipe turns a page beyond 35 pixels; leftwards is the next page.
    EXPECT_EQ(ui::Menu::swipeTurn(100, 65), 0);
    EXPECT_EQ(ui::Menu::swipeTurn(100, 64), 1);
    EXPECT_EQ(ui::Menu::swipeTurn(64, 100), -1);
    EXPECT_EQ(ui::Menu::swipeTurn(65, 100), 0);
}

TEST(MenuHeroPage, PlayTimeAndExperienceGauge) {
    EXPECT_EQ(ui::MenuHero::playTimeText(3725).utf8(), "01:02");
    EXPECT_EQ(ui::MenuHero::playTimeText(100 * 3600).utf8(), "100:00");
    EXPECT_EQ(ui::MenuHero::playTimeText(59).utf8(), "00:00");
    EXPECT_EQ(ui::MenuHero::xpWidth(0, 1), 0);
    EXPECT_EQ(ui::MenuHero::xpWidth(logic::Logic::getNextXPLevel(3), 3), 48);
    EXPECT_EQ(ui::MenuHero::xpWidth(1, 1), 2);  // ceil(48 / 30)
}

TEST(ChoiceListSteps, PointerBounce) {
    // From 0 down to -2 pixels and back every 4 / 0.3 sixtieths; a restart (20/3) puts it at 0.
    EXPECT_EQ(ui::Cursor::offsetAt(20.0 / 3), 0);
    EXPECT_EQ(ui::Cursor::offsetAt(0), -2);
    EXPECT_EQ(ui::Cursor::offsetAt(10.0 / 3), -1);
    EXPECT_EQ(ui::Cursor::offsetAt(10), -1);
    EXPECT_EQ(ui::Cursor::offsetAt(40.0 / 3 + 20.0 / 3), 0);
}

TEST(ChoiceListSteps, DisabledLinesAndEmptyLists) {
    std::vector<ui::Choice> cs = {line("a", [] {}), line("b"), line("c", [] {})};
    // Keyboard moves skip the greyed middle line and wrap.
    EXPECT_EQ(ui::SelectMenu::step(cs, 0, 1, false), 2);
    EXPECT_EQ(ui::SelectMenu::step(cs, 2, 1, false), 0);
    EXPECT_EQ(ui::SelectMenu::step(cs, 0, -1, false), 2);
    EXPECT_EQ(ui::SelectMenu::step(cs, 2, -1, false), 0);
    // With allowSelectOff the highlight may rest there.
    EXPECT_EQ(ui::SelectMenu::step(cs, 0, 1, true), 1);
    EXPECT_EQ(ui::SelectMenu::step(cs, 2, -1, true), 1);
    // Nothing to stop on: the highlight stays (no endless search, no modulo of 0).
    std::vector<ui::Choice> grey = {line("x"), line("y")};
    EXPECT_EQ(ui::SelectMenu::step(grey, -1, 1, false), -1);
    EXPECT_EQ(ui::SelectMenu::step(grey, -1, -1, false), -1);
    EXPECT_EQ(ui::SelectMenu::step({}, -1, 1, false), -1);
}

TEST(ChooseNameRules, TypingErasingAndLimits) {
    auto type = [](String name, const char* def, char c) {
        const char* grid = ui::ChooseName::GRID;
        int cell = int(std::strchr(grid, c) - grid);
        return ui::ChooseName::type(name, String(def), cell);
    };
    String n = type(String("XXXX"), "XXXX", 'b');
    EXPECT_EQ(n.utf8(), "B");
    n = type(type(n, "XXXX", 'o'), "XXXX", 'b');
    EXPECT_EQ(n.utf8(), "Bob");
    n = type(type(n, "XXXX", ' '), "XXXX", 'x');
    EXPECT_EQ(n.utf8(), "Bob X");
    // An eighth character is refused; the "#" line break never enters a name.
    EXPECT_EQ(type(String("Abcdefg"), "XXXX", 'h').utf8(), "Abcdefg");
    EXPECT_EQ(type(String("Abcdef"), "XXXX", 'h').utf8(), "Abcdefh");
    EXPECT_EQ(type(String("Ab"), "XXXX", '#').utf8(), "Ab");
    // The default name erased by one is no longer the default: letters append in small letters.
    EXPECT_EQ(type(String("XXX"), "XXXX", 'a').utf8(), "XXXa");
    EXPECT_EQ(ui::ChooseName::makeName(String("Ab")).utf8(), "A b");
    EXPECT_EQ(ui::ChooseName::makeName(String("")).utf8(), "");
}

TEST(RadarRules, RangeAndRingsAtAnyFrameRate) {
    // 53 tiles right of the hero is shown, 54 is not (the dot sits 2 pixels low).
    EXPECT_TRUE(ui::MenuRadar::inRange(53, 0));
    EXPECT_FALSE(ui::MenuRadar::inRange(54, 0));
    EXPECT_TRUE(ui::MenuRadar::inRange(0, -54));
    // A ring grows 9 % a frame at 60 frames a second and restarts after 20 frames.
    double s = 0.05, a = 1;
    for (int i = 0; i < 19; i++) ui::MenuRadar::pulse(s, a, 1);
    EXPECT_NEAR(s, 0.05 * std::pow(1.09, 19), 1e-12);
    ui::MenuRadar::pulse(s, a, 1);
    EXPECT_EQ(s, 0.05);
    EXPECT_EQ(a, 1);
    // Twice the frames at half the step grow it the same (a product with the step shrank it).
    double s1 = 0.05, a1 = 1, s2 = 0.05, a2 = 1;
    for (int i = 0; i < 5; i++) ui::MenuRadar::pulse(s1, a1, 1);
    for (int i = 0; i < 10; i++) ui::MenuRadar::pulse(s2, a2, 0.5);
    EXPECT_NEAR(s1, s2, 1e-12);
    EXPECT_NEAR(a1, a2, 1e-12);
}

TEST(SettingsRules, VolumesAndModesCycle) {
    EXPECT_EQ(ui::MenuSettings::nextVolume(10), 9);
    EXPECT_EQ(ui::MenuSettings::nextVolume(0), 10);
    EXPECT_EQ(ui::MenuSettings::nextMode(2, 3), 0);
    EXPECT_EQ(ui::MenuSettings::nextMode(std::nullopt, 3), 1);
    EXPECT_EQ(ui::MenuSettings::nextMode(0, 3), 1);
}

TEST_F(MenusTest, MenuOpensTurnsAndLeavesNothingBehind) {
    Game& g = start();
    addItem(g, "RedPotion");
    addItem(g, "Radar");
    g.state->cards.push_back(String("bear"));
    ui::UI& hud = *g.ui;
    auto openAll = [&] {
        hud.togglePause();
        auto* m = dynamic_cast<ui::Menu*>(hud.pause->win.get());
        EXPECT_TRUE(m);
        if (!m) return;
        for (int page = 0; page < 5; page++) {
            press(g, 0, false, false, 1);
            for (int i = 0; i < 40 && m->temp; i++) g.ui->update(1);
        }
        hud.togglePause();
    };
    openAll();  // the pictures and fonts the pages read stay cached
    long before = rt::Object::liveObjects();
    openAll();
    EXPECT_EQ(rt::Object::liveObjects(), before);

    // Opened on the stored page with the lit tab; turning slides the next page in.
    g.state->menu = 0;
    hud.togglePause();
    auto* m = dynamic_cast<ui::Menu*>(hud.pause->win.get());
    ASSERT_TRUE(m);
    EXPECT_TRUE(dynamic_cast<ui::MenuHero*>(m->win.get()));
    EXPECT_EQ(m->winIco->x, 8);
    EXPECT_EQ(m->win->get_x(), (hud.s2d->width - 251) >> 1);
    press(g, 0, false, false, 1);
    ASSERT_TRUE(m->temp);
    EXPECT_EQ(m->curWindow, 1);
    EXPECT_TRUE(dynamic_cast<ui::MenuItems*>(m->win.get()));
    EXPECT_GT(m->win->get_x(), hud.s2d->width / 2);
    for (int i = 0; i < 40 && m->temp; i++) g.ui->update(1);
    EXPECT_FALSE(m->temp);
    EXPECT_EQ(m->win->get_x(), m->getWinX());
    EXPECT_EQ(m->winIco->x, 28);
    // While locked nothing turns and the pause stays.
    m->lock = true;
    press(g, 0, false, false, 1);
    EXPECT_EQ(m->curWindow, 1);
    hud.togglePause();
    EXPECT_TRUE(hud.isPaused());
    m->lock = false;
    hud.togglePause();
    EXPECT_FALSE(hud.isPaused());
    // The radar page writes its index: the menu reopens there. A damaged index opens the hero.
    g.state->menu = 3;
    hud.togglePause();
    m = dynamic_cast<ui::Menu*>(hud.pause->win.get());
    EXPECT_TRUE(dynamic_cast<ui::MenuRadar*>(m->win.get()));
    hud.togglePause();
    for (int32_t stored : {9, 5, -1}) {
        g.state->menu = stored;
        hud.togglePause();
        m = dynamic_cast<ui::Menu*>(hud.pause->win.get());
        EXPECT_EQ(m->curWindow, 0) << stored;
        EXPECT_TRUE(dynamic_cast<ui::MenuHero*>(m->win.get())) << stored;
        hud.togglePause();
    }
}

TEST_F(MenusTest, MenuHeroPageNumbersAndColon) {
    Game& g = start();
    g.state->level = HeroLevel{5, 3, 2, 40, 0};
    g.state->playTime = 3725;
    g.state->gold = 77;
    addItem(g, "Sword");
    addItem(g, "Star", 7);
    g.state->equip = {String("Sword"), String("Armor")};  // the armour is worn but not held
    auto page = rt::create<ui::MenuHero>();
    std::vector<std::string> texts;
    for (int i = 0; i < page->cont->numChildren(); i++)
        if (auto* t = dynamic_cast<h2d::Text*>(page->cont->getChildAt(i).get())) texts.push_back(t->text.utf8());
    // Attack 5 + the sword's 3; the armour adds its defence though it draws nothing.
    for (const char* want : {"40", "8", "5", "7", "77", "01:02"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    EXPECT_EQ(page->timeText->x, 237 - page->timeText->get_textWidth());
    for (int i = 0; i < 31; i++) page->update(1);
    EXPECT_EQ(page->timeText->text, String(u"01\u00A002"));
    for (int i = 0; i < 30; i++) page->update(1);
    EXPECT_EQ(page->timeText->text.utf8(), "01:02");
    page->remove();
}

TEST_F(MenusTest, MenuPotionHealsByFives) {
    Game& g = start();
    g.state->level->life = 75;
    auto items = rt::create<ui::MenuItems>();
    auto heal = [&](int amount) {
        g.heroApi->set_life(10);
        items->startHealing(amount);
        std::vector<int> steps;
        for (int f = 1; f <= 200; f++) {
            int before = g.heroApi->get_life();
            tick(g);
            if (g.heroApi->get_life() != before) steps.push_back(f);
        }
        return steps;
    };
    auto red = heal(100);
    EXPECT_EQ(red.size(), 13u);
    EXPECT_EQ(g.heroApi->get_life(), 75);
    ASSERT_GE(red.size(), 2u);
    EXPECT_EQ(red[0], 6);  // the first 5 on the sixth frame, then every fifth
    EXPECT_EQ(red[1], 11);
    auto green = heal(50);
    EXPECT_EQ(green.size(), 8u);  // 7 x 5 + 2
    EXPECT_EQ(g.heroApi->get_life(), 47);
    items->remove();

    // Through the pause menu: the items page, the question, the potion drunk.
    addItem(g, "RedPotion", 2);
    g.heroApi->set_life(10);
    g.state->menu = 1;
    g.ui->togglePause();
    auto* m = dynamic_cast<ui::Menu*>(g.ui->pause->win.get());
    ASSERT_TRUE(m);
    ASSERT_TRUE(dynamic_cast<ui::MenuItems*>(m->win.get()));
    press(g, 0, true);
    EXPECT_TRUE(m->lock);
    EXPECT_FALSE(m->cont->visible);
    answer(g, true);
    EXPECT_FALSE(g.ui->isPaused());
    EXPECT_EQ(count(g, "RedPotion"), 1);
    EXPECT_TRUE(*g.state->heroFlags & (1 << int(EntityFlag::FUseRed)));
    for (int f = 0; f < 80; f++) tick(g);
    EXPECT_EQ(g.heroApi->get_life(), 75);
    // At full life the potion only shows its description.
    g.state->menu = 1;
    g.ui->togglePause();
    m = dynamic_cast<ui::Menu*>(g.ui->pause->win.get());
    ASSERT_TRUE(dynamic_cast<ui::MenuItems*>(m->win.get()));
    press(g, 0, true);
    EXPECT_FALSE(m->lock);
    auto* page = dynamic_cast<ui::MenuItems*>(m->win.get());
    ASSERT_TRUE(page->a);
    EXPECT_EQ(dynamic_cast<ui::Announce*>(page->a.get())->text.utf8(), "About RedPotion.");
    g.ui->togglePause();
    EXPECT_TRUE(g.ui->windows.empty());
}

TEST_F(MenusTest, MenuItemsEquipAndChoose) {
    Game& g = start();
    g.state->inventory.clear();
    addItem(g, "Sword");
    addItem(g, "Star", 7);
    g.state->equip.clear();  // a new equipment is put on as it comes: take it off
    auto items = rt::create<ui::MenuItems>();
    EXPECT_EQ(items->describe(String("Star")).utf8(), "7 of 30 stars.");
    // The sword: its description, then the equip question with "no" preselected.
    press(g, 0, true);
    ASSERT_TRUE(items->a);
    ASSERT_TRUE(items->sel);
    auto* sel = dynamic_cast<ui::SelectMenu*>(items->sel.get());
    EXPECT_EQ(sel->curChoice, 1);
    take(g, 0);
    ASSERT_EQ(g.state->equip.size(), 1u);
    EXPECT_EQ(g.state->equip[0].utf8(), "Sword");
    EXPECT_FALSE(items->a);
    EXPECT_TRUE(items->cursor->visible);
    // Worn already: the description only.
    press(g, 0, true);
    EXPECT_TRUE(items->a);
    EXPECT_FALSE(items->sel);
    items->remove();
    EXPECT_TRUE(g.ui->windows.empty());

    // The script's item choice: a cancel row, the id reported, nothing used.
    std::vector<String> chosen;
    g.logic->chooseItem([&](String id) { chosen.push_back(id); });
    rt::Ref<ui::MenuItems> list(dynamic_cast<ui::MenuItems*>(g.ui->windows.back().get()));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->itemCount, 3);
    press(g, 0, true);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].utf8(), "Sword");
    EXPECT_TRUE(list->isRemoved());
    g.logic->chooseItem([&](String id) { chosen.push_back(id); });
    press(g, 0, false, true);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_TRUE(chosen[1].isNull());
    EXPECT_EQ(count(g, "Sword"), 1);
}

TEST_F(MenusTest, MenuItemsHeldKeyRepeatsAndWingComesBack) {
    Game& g = start();
    for (const char* id : {"Relic", "Pebble", "Shell", "RedPotion", "GreenPotion", "Radar", "GoldBonus", "Star", "Sword",
                           "Armor", "LastSword", "WingTravel"})
        addItem(g, id);
    if (g.input) g.input->useTouch = false;
    auto items = rt::create<ui::MenuItems>();
    // Held down: one row at once, the next once 20 sixtieths have passed, then one every 5.
    std::vector<int> moves;
    g.keys->pressed = Keys::Actions{};
    for (int f = 0; f < 40; f++) {
        g.keys->down.yAxis = 1;
        g.keys->pressed.yAxis = f == 0 ? 1 : 0;
        int before = items->curPos;
        g.ui->update(1);
        if (items->curPos != before) moves.push_back(f);
    }
    g.keys->down = g.keys->pressed = Keys::Actions{};
    EXPECT_EQ(moves, (std::vector<int>{0, 21, 26, 31, 36}));
    EXPECT_LT(items->scroll->y, 0);  // the list follows the highlight
    // Let go, it comes to rest on whole rows: row 5 centred (three above it), then the list's end
    // (12 rows, the last at the window's bottom).
    for (int f = 0; f < 80; f++) g.ui->update(1);
    EXPECT_EQ(items->curPos, 5);
    EXPECT_EQ(items->scroll->y, -32);
    items->curPos = 11;
    for (int f = 0; f < 80; f++) g.ui->update(1);
    EXPECT_EQ(items->scroll->y, ui::MenuItems::VIEW_H - 12 * ui::MenuItems::ROW);
    // The wing, unusable here: the highlight comes back and the list still answers.
    items->curPos = 11;
    press(g, 0, true);
    EXPECT_TRUE(items->cursor->visible);
    EXPECT_FALSE(items->a);
    items->remove();
}

TEST_F(MenusTest, SpeechBubbleStaysInsideTheHud) {
    Game& g = start();
    auto l = g.logic->select({line("yes", [] {}), line("no", [] {}, true)});
    // Far up and left of the hero the bubble keeps 5 pixels from the edges; far down and right too.
    l->setDialogMode(g.hero.get(), -10000, -10000);
    EXPECT_EQ(l->get_x(), 5);
    EXPECT_EQ(l->get_y(), 5);
    EXPECT_EQ(l->bg->getChildAt(0) != nullptr, true);  // the tail under the bubble
    l->setDialogMode(g.hero.get(), 10000, 10000);
    EXPECT_EQ(l->get_x(), g.ui->width - l->width - 5);
    EXPECT_EQ(l->get_y(), g.ui->height - l->height - 5);
    l->remove();
}

TEST_F(MenusTest, ChoiceListMovesTakesAndCoolsDown) {
    Game& g = start();
    std::vector<std::string> sounds;
    ui::kit::onSound = [&](const char* s) { sounds.push_back(s); };
    int taken = -1;
    bool goneFirst = false;
    auto make = [&](bool off) {
        taken = -1;
        auto l = g.logic->select({line("a", [&] { taken = 0; }), line("b"), line("c", [&] {
                                      taken = 2;
                                      goneFirst = topList(g) == nullptr;
                                  }, true)});
        l->allowSelectOff = off;
        return l;
    };
    auto l = make(false);
    EXPECT_EQ(l->curChoice, 0);
    press(g, 1);
    EXPECT_EQ(l->curChoice, 2);
    press(g, 1);
    EXPECT_EQ(l->curChoice, 0);
    press(g, -1);
    EXPECT_EQ(l->curChoice, 2);
    press(g, 0, true);
    EXPECT_EQ(taken, 2);
    EXPECT_TRUE(goneFirst);  // the callback runs once the list has left
    EXPECT_TRUE(l->isRemoved());
    // With allowSelectOff the greyed line holds the highlight and refuses the confirm.
    l = make(true);
    press(g, 1);
    EXPECT_EQ(l->curChoice, 1);
    sounds.clear();
    press(g, 0, true);
    EXPECT_FALSE(l->isRemoved());
    EXPECT_EQ(taken, -1);
    EXPECT_EQ(sounds, std::vector<std::string>{"sfxBank/ui/cancel.wav"});
    // Cancel takes the first enabled cancel line.
    sounds.clear();
    press(g, 0, false, true);
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(sounds, std::vector<std::string>{"sfxBank/ui/cancel.wav"});
    // A cool-down of 0.25 s ignores the confirm for 15 frames but not the moves.
    l = make(false);
    l->coolDown = 0.25;
    press(g, 1);
    EXPECT_EQ(l->curChoice, 2);
    press(g, -1);
    for (int i = 0; i < 13; i++) press(g, 0, true);
    EXPECT_EQ(taken, -1);
    press(g, 0, true);
    EXPECT_EQ(taken, 0);
    // A list without an enabled line: nothing highlighted, moves and confirms do nothing.
    auto grey = g.logic->select({line("x"), line("y")});
    EXPECT_EQ(grey->curChoice, -1);
    press(g, 1);
    press(g, -1);
    press(g, 0, true);
    EXPECT_FALSE(grey->isRemoved());
    grey->remove();
    ui::kit::onSound = nullptr;
}

TEST_F(MenusTest, AskAnswersThroughTheList) {
    Game& g = start();
    std::vector<bool> answers;
    g.logic->ask(String("Sure?"), [&](bool yes) { answers.push_back(yes); });
    answer(g, false);
    g.logic->ask(String("Sure?"), [&](bool yes) { answers.push_back(yes); });
    answer(g, true);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(g.ui->windows.empty());  // the question went with its answer
}

TEST_F(MenusTest, ShopPricesGreyingAndTrades) {
    Game& g = start();
    auto row = [](const char* id) { return Data::itemRow(String(id)); };
    EXPECT_EQ(ui::Shop::sellPrice(row("Pebble")), 1);
    EXPECT_EQ(ui::Shop::sellPrice(row("Shell")), 2);
    EXPECT_EQ(ui::Shop::sellPrice(row("RedPotion")), 8);
    EXPECT_EQ(ui::Shop::sellPrice(row("Relic")), 0);
    EXPECT_TRUE(ui::Shop::isUnique(String("Sword")));
    EXPECT_TRUE(ui::Shop::isUnique(String("Radar")));
    EXPECT_FALSE(ui::Shop::isUnique(String("RedPotion")));
    int ended = 0;
    g.state->gold = 20;
    auto shop = rt::create<ui::Shop>(std::vector<String>{String("Sword"), String("RedPotion"), String("Relic")},
                                     [&] { ended++; });
    EXPECT_TRUE(g.ui->showGold);
    EXPECT_TRUE(shop->canBuy(String("Sword")));  // exactly the price
    EXPECT_FALSE(shop->canBuy(String("RedPotion")));
    EXPECT_FALSE(shop->canBuy(String("Relic")));
    g.state->gold = 19;
    EXPECT_FALSE(shop->canBuy(String("Sword")));
    g.state->gold = 100;
    addItem(g, "Radar");
    addItem(g, "LastSword");
    addItem(g, "Armor");
    g.state->equip = {String(), String("Armor")};
    EXPECT_FALSE(shop->canBuy(String("Radar")));
    EXPECT_FALSE(shop->canSell(String("LastSword")));
    EXPECT_FALSE(shop->canSell(String("Radar")));
    EXPECT_FALSE(shop->canSell(String("Armor")));  // worn
    EXPECT_TRUE(shop->canSell(String("RedPotion")));
    // Buy a potion: the gold goes, the item comes.
    take(g, 0);
    ui::SelectMenu* buy = topList(g);
    ASSERT_TRUE(buy);
    EXPECT_TRUE(buy->allowSelectOff);
    EXPECT_TRUE(buy->choices[0].callb);
    EXPECT_FALSE(buy->choices[2].callb);
    EXPECT_TRUE(shop->descBox->visible);
    take(g, 1);
    EXPECT_FALSE(shop->descBox->parent);  // the description box goes with the list
    answer(g, true);
    EXPECT_EQ(g.state->gold, 60);
    EXPECT_EQ(count(g, "RedPotion"), 1);
    for (int i = 0; i < 400 && !topList(g); i++) tick(g);
    // Back, then sell it: a fifth of the price, rounded up.
    take(g, int32_t(topList(g)->choices.size()) - 1);
    take(g, 1);
    ui::SelectMenu* sell = topList(g);
    ASSERT_TRUE(sell);
    int32_t potion = -1;
    for (size_t i = 0; i < sell->choices.size(); i++) {
        if (sell->choices[i].text == String("RedPotion")) potion = int32_t(i);
        if (sell->choices[i].text == String("LastSword")) { EXPECT_FALSE(sell->choices[i].callb); }
        if (sell->choices[i].text.utf8().rfind("Armor", 0) == 0) { EXPECT_FALSE(sell->choices[i].callb); }
    }
    ASSERT_GE(potion, 0);
    EXPECT_EQ(*sell->choices[size_t(potion)].count, 8);
    take(g, potion);
    answer(g, true);
    EXPECT_EQ(g.state->gold, 68);
    EXPECT_EQ(count(g, "RedPotion"), 0);
    // The exit line ends the shop once and lets the gold counter go.
    take(g, 2);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(g.ui->showGold);
    EXPECT_TRUE(g.ui->windows.empty());
}

TEST_F(MenusTest, ChooseNameEntry) {
    Game& g = start();
    std::vector<String> names;
    auto w = rt::create<ui::ChooseName>(nullptr, String("Bob"), String("XXXX"), [&](String n) { names.push_back(n); });
    EXPECT_EQ(w->cy, 3);
    EXPECT_EQ(w->cx, 0);
    EXPECT_EQ(w->ASPACE, 60);
    // Erase down to nothing: the letters show in capitals; one letter typed, small again.
    w->cx = 1;
    for (int i = 0; i < 4; i++) w->validate();
    EXPECT_EQ(w->name.utf8(), "");
    EXPECT_EQ(w->cells[0]->text.utf8(), "A");
    w->cx = 1, w->cy = 0;
    w->validate();
    EXPECT_EQ(w->name.utf8(), "B");
    EXPECT_EQ(w->cells[0]->text.utf8(), "a");
    EXPECT_EQ(w->nameText->text.utf8(), "B");
    // Cursor wraps: right from reset lands on done, left from done on reset.
    w->cx = 2, w->cy = 3;
    g.keys->pressed = Keys::Actions{};
    g.keys->pressed.xAxis = 1;
    w->frame();
    EXPECT_EQ(w->cx, 0);
    g.keys->pressed.xAxis = -1;
    w->frame();
    EXPECT_EQ(w->cx, 2);
    g.keys->pressed = Keys::Actions{};
    // Done reports the name and closes.
    w->cx = 0, w->cy = 3;
    w->validate();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].utf8(), "B");
    EXPECT_TRUE(w->isRemoved());
    // Removed from outside: the default name.
    auto other = rt::create<ui::ChooseName>(nullptr, String("Bob"), String("Ann"), [&](String n) { names.push_back(n); });
    other->remove();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].utf8(), "Ann");
}

TEST_F(MenusTest, LevelUpTimelines) {
    Game& g = start();
    g.state->level = HeroLevel{12, 10, 5, 45, 0};
    struct Run {
        std::vector<std::pair<std::string, int>> gains;
        int waitAt = -1;
        int ends = 0;
    };
    auto run = [&](int a, int d, int l) {
        Run r;
        auto w = rt::create<ui::LevelUp>(5, a, d, l, [&r] { r.ends++; });
        EXPECT_TRUE(w->lockEntities);
        EXPECT_EQ(w->tatt->value, 12 - a);
        size_t seen = 0;
        for (int f = 1; f < 600 && r.waitAt < 0; f++) {
            tick(g);
            while (seen < w->shown.size()) r.gains.emplace_back(w->shown[seen++].utf8(), f);
            if (w->waiting) r.waitAt = f;
        }
        EXPECT_EQ(w->tatt->value, 12);
        EXPECT_EQ(w->tlife->value, 45);
        // A held confirm closes it once.
        g.keys->down.confirm = true;
        tick(g);
        g.keys->down.confirm = false;
        EXPECT_TRUE(w->isRemoved());
        return r;
    };
    Run full = run(2, 0, 5);
    ASSERT_EQ(full.gains.size(), 2u);
    EXPECT_EQ(full.gains[0].first, "att");
    EXPECT_EQ(full.gains[1].first, "life");
    // Half a second apart on the frame clock (30 frames, 31 where the sum of sixtieths rounds
    // short): the defence step is skipped.
    EXPECT_NEAR(full.gains[1].second - full.gains[0].second, 30, 1);
    EXPECT_NEAR(full.waitAt - full.gains[1].second, 30, 1);
    EXPECT_EQ(full.ends, 1);
    Run none = run(0, 0, 0);
    EXPECT_TRUE(none.gains.empty());
    EXPECT_EQ(none.waitAt, full.gains[0].second);  // 0.5 s after the panel rose
    EXPECT_EQ(ui::LevelUp::titleX(39, 9), 48);
    EXPECT_EQ(ui::LevelUp::titleX(39, 10), 46);
}

TEST_F(MenusTest, RadarCountsAndZones) {
    Game& g = start();
    addItem(g, "Radar");
    double hx = g.hero->sprite->x, hy = g.hero->sprite->y;
    // Plain entities given the chest's kind: the radar reads only the kind and the position.
    auto chest = [&](double dx) {
        auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), hx + dx, hy);
        e->kind = ent::EntityKind::active(String("Chest"));
        return e;
    };
    auto near1 = chest(3), near2 = chest(53), far = chest(54);
    auto radar = rt::create<ui::MenuRadar>();
    EXPECT_EQ(radar->chests, 3);
    EXPECT_EQ(radar->dots, 2);
    EXPECT_EQ(g.state->menu, 3);
    EXPECT_TRUE(radar->counters->parent);
    radar->scrollNext();
    EXPECT_FALSE(radar->counters->parent);
    radar->remove();
    // In the present's capital interior a chest outside the zones is counted without a dot.
    g.state->currentLevel = String("CapitalInterior");
    g.state->currentTime = 1;
    radar = rt::create<ui::MenuRadar>();
    EXPECT_EQ(radar->chests, 3);
    EXPECT_EQ(radar->dots, 0);
    radar->remove();
    for (auto& e : {near1, near2, far}) e->remove();
}

// A tap on a scrolled list: the row under the finger becomes current, a tap on the current row
// confirms it, and a tap above or below the rows does nothing.
TEST_F(MenusTest, ATapPicksTheRowUnderItAndConfirmsTheCurrentOne) {
    start();
    auto scroll = rt::create<h2d::Sprite>();
    rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, 100, 48), scroll);  // three rows of 16
    scroll->set_y(-16);                                                          // scrolled by one row
    int32_t current = 0;
    bool confirm = false;
    const struct {
        double y;
        int32_t current;
        bool confirm;
    } taps[] = {{-20, 0, false}, {5, 1, false}, {12, 1, true}, {40, 1, true}};
    for (auto& t : taps) {
        ui::kit::tapRow(*scroll, 3, t.y, current, confirm);
        EXPECT_EQ(current, t.current) << t.y;
        EXPECT_EQ(confirm, t.confirm) << t.y;
    }
    bool none = false;
    int32_t cur = 2;
    ui::kit::tapRow(*scroll, 0, 5, cur, none);
    EXPECT_EQ(cur, 2);
    EXPECT_FALSE(none);
}

}  // namespace menus_test
