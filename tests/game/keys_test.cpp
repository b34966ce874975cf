// The virtual pad: keyboard, game pad and touch pad merged into held and pressed actions, and the
// per-frame dispatch (ally switching, the pause toggle, the console) on a running game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/z/Mob.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/Vector2.h"
#include "game_fixture.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Pad.h"
#include "hxd/Res.h"
#include "hxd/Save.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/DDR.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "h3d/scene/Scene.h"
#include "map/Level.h"
#include "map/fx/Composite.h"
#include "rt/Array.h"
#include "rt/MainLoop.h"
#include "ui/UI.h"
#include "ui/Window.h"

namespace keys_test {
namespace {
// Opens or closes the pause menu to match.
void setPaused(ui::UI& u, bool b) {
    if (u.isPaused() != b) u.togglePause();
}

using gametest::GameTest;

constexpr int UP = 38, LEFT = 37, CTRL = 17, ESCAPE = 27, TAB = 9, BACKSPACE = 8;
const double DIAG = -1 / std::sqrt(2.0);

class KeysTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        hxd::Key::keyPressed.clear();
        savedPad = Keys::pad;
        g = &startGame(stateAt("HouseInterior", 0));
        pad = hxd::Pad::createDummy();
        pad->buttons.assign(21, false);
        pad->values.assign(6, 0.0);
        Keys::pad = pad;
        keys = g->keys.get();
        keys->reset();
    }
    void TearDown() override {
        hxd::Key::keyPressed.clear();
        Keys::pad = savedPad;
        ui::UI::extraAction = false;
        GameTest::TearDown();
    }
    static void key(int code, bool down) {
        auto e = rt::create<hxd::Event>(down ? hxd::EventKind::EKeyDown : hxd::EventKind::EKeyUp);
        e->keyCode = code;
        hxd::Key::onEvent(e);
    }
    // Presses the key for one dispatch, then lets it go.
    void tap(int code) {
        key(code, true);
        keys->update(1);
        key(code, false);
    }
    static void setDev(bool on) { GameProps::Props->set(rt::String("dev"), on); }
    // Developer N: nothing outside developer mode; in it, the monster near the hero is hurt and the
    // one 400 cells away, off the HUD, is not.
    void expectDevHurtOnlyInView(ent::FighterBase& near, ent::FighterBase& far) {
        int nearLife = near.life, farLife = far.life;
        setDev(false);
        tap('N');
        EXPECT_EQ(near.life, nearLife);
        setDev(true);
        tap('N');
        EXPECT_LT(near.life, nearLife);
        EXPECT_EQ(far.life, farLife);
    }
    // The 3D scene's renderer, whose flag says the card game is showing.
    map::fx::Composite* composite() const {
        auto* s = dynamic_cast<h3d::scene::Scene*>(g->s3d.get());
        return s ? dynamic_cast<map::fx::Composite*>(s->renderer.get()) : nullptr;
    }

    Game* g = nullptr;
    Keys* keys = nullptr;
    rt::Ref<hxd::Pad> pad, savedPad;
};

TEST_F(KeysTest, DirectionsFromKeysPadStickAndTouch) {
    const auto& c = hxd::Pad::DEFAULT_CONFIG;
    struct Case {
        const char* what;
        std::vector<int> keysHeld, padHeld;
        double stickX, stickY;
        bool touch;
        double touchX, touchY;
        bool dev;
        double x, y;
    };
    const std::vector<Case> cases = {
        {"Up + Left: a unit diagonal", {UP, LEFT}, {}, 0, 0, false, 0, 0, false, DIAG, DIAG},
        {"W + A, the other layout", {'W', 'A'}, {}, 0, 0, false, 0, 0, false, DIAG, DIAG},
        {"cross up + right", {}, {c.dpadUp, c.dpadRight}, 0, 0, false, 0, 0, false, -DIAG, DIAG},
        {"stick at 0.4 is ignored", {}, {}, 0.4, -0.4, false, 0, 0, false, 0, 0},
        {"stick at 0.41 is kept", {}, {}, 0.41, 0, false, 0, 0, false, 0.41, 0},
        {"stick -0.8 up is inverted", {}, {}, 0, -0.8, false, 0, 0, false, 0, 0.8},
        {"stick +0.8 is inverted", {}, {}, 0, 0.8, false, 0, 0, false, 0, -0.8},
        {"stick diagonal inside the circle", {}, {}, 0.6, 0.6, false, 0, 0, false, 0.6, -0.6},
        {"a key beats the stick", {LEFT}, {}, 0.9, 0, false, 0, 0, false, -1, 0},
        {"touch 0.5 is not inverted", {}, {}, 0, 0, true, 0, 0.5, false, 0, 0.5},
        {"touch replaces keys", {UP}, {}, 0, 0, true, 0.6, -0.5, false, 0.6, -0.5},
        {"touch inside the dead zone reads 0", {UP}, {}, 0, 0, true, 0.3, -0.2, false, 0, 0},
        {"Ctrl in dev freezes the axes", {UP, LEFT, CTRL}, {}, 0.9, 0.9, true, 0.5, 0.5, true, 0, 0},
        {"Ctrl outside dev is an attack", {UP, CTRL}, {}, 0, 0, false, 0, 0, false, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setDev(k.dev);
        for (int code : k.keysHeld) key(code, true);
        for (int b : k.padHeld) pad->buttons[size_t(b)] = true;
        pad->values[size_t(c.analogX)] = k.stickX;
        pad->values[size_t(c.analogY)] = k.stickY;
        g->input->pos = k.touch ? rt::create<Vector2>(k.touchX, k.touchY) : nullptr;
        keys->update(1);
        EXPECT_NEAR(keys->down.xAxis, k.x, 1e-12);
        EXPECT_NEAR(keys->down.yAxis, k.y, 1e-12);
        for (int code : k.keysHeld) key(code, false);
        pad->buttons.assign(21, false);
        g->input->pos = nullptr;
        keys->reset();
    }
    // The diagonal's length is 1, as −0.7071 each.
    EXPECT_NEAR(DIAG, -0.7071, 1e-4);
}

TEST_F(KeysTest, PadYIsMenuOneFrameOrTheHeldUpLane) {
    const int y = hxd::Pad::DEFAULT_CONFIG.Y;
    pad->buttons[size_t(y)] = true;
    keys->update(1);
    EXPECT_TRUE(keys->down.menu);
    EXPECT_FALSE(keys->pressed.menu);  // the pause took it
    EXPECT_EQ(g->ui->pauseToggles, 1);
    keys->update(1);
    EXPECT_FALSE(keys->down.menu);  // only the frame it went down
    EXPECT_EQ(g->ui->pauseToggles, 1);

    // In the rhythm mode the same button is the up lane, held while held; never the menu.
    setPaused(*g->ui, false);
    int toggles = g->ui->pauseToggles;
    pad->buttons[size_t(y)] = false;
    keys->update(1);
    g->DDR = rt::createEmpty<logic::DDR>();
    pad->buttons[size_t(y)] = true;
    for (int frame = 0; frame < 3; frame++) {
        keys->update(1);
        EXPECT_TRUE(keys->down.ddrUp) << frame;
        EXPECT_EQ(keys->pressed.ddrUp, frame == 0) << frame;
        EXPECT_FALSE(keys->down.menu) << frame;
    }
    // P (the keyboard's menu) drives the up lane too.
    pad->buttons[size_t(y)] = false;
    key('P', true);
    keys->update(1);
    EXPECT_TRUE(keys->down.ddrUp);
    EXPECT_FALSE(keys->down.menu);
    EXPECT_EQ(g->ui->pauseToggles, toggles);
    g->DDR = nullptr;
}

TEST_F(KeysTest, PressEdgesUsePadAndActionDone) {
    const auto& c = hxd::Pad::DEFAULT_CONFIG;
    // The stick swinging from left to right without the centre gives one press only.
    std::vector<double> stick = {-0.8, -0.8, 0.8, 0.8, 0, 0.8};
    std::vector<double> expected = {-0.8, 0, 0, 0, 0, 0.8};
    for (size_t i = 0; i < stick.size(); i++) {
        pad->values[size_t(c.analogX)] = stick[i];
        keys->update(1);
        EXPECT_EQ(keys->pressed.xAxis, expected[i]) << i;
    }
    pad->values[size_t(c.analogX)] = 0;

    // The pad's A: confirm held, pressed once, and the pad is what is in use.
    pad->buttons[size_t(c.A)] = true;
    keys->update(1);
    EXPECT_TRUE(keys->pressed.confirm);
    EXPECT_TRUE(keys->usePad);
    keys->update(1);
    EXPECT_TRUE(keys->down.confirm);
    EXPECT_FALSE(keys->pressed.confirm);
    // A keyboard attack key turns usePad off in the same frame.
    key('F', true);
    keys->update(1);
    EXPECT_FALSE(keys->usePad);
    EXPECT_TRUE(keys->pressed.attack);
    EXPECT_TRUE(keys->useKeyboard);
    keys->actionDone();
    EXPECT_FALSE(keys->pressed.attack);
    EXPECT_FALSE(keys->pressed.confirm);
    EXPECT_TRUE(keys->down.attack);

    // The touch buttons and the HUD's extra action count; the extra action is consumed.
    key('F', false);
    pad->buttons[size_t(c.A)] = false;
    keys->update(1);
    g->input->attack->pressed(1);
    g->input->action->pressed(1);
    keys->update(1);
    EXPECT_TRUE(keys->pressed.attack);
    EXPECT_TRUE(keys->pressed.confirm);
    g->input->attack->reset();
    g->input->action->reset();
    keys->update(1);
    ui::UI::extraAction = true;
    keys->update(1);
    EXPECT_TRUE(keys->down.attack);
    EXPECT_FALSE(ui::UI::extraAction);
    keys->update(1);
    EXPECT_FALSE(keys->down.attack);

    // reset clears everything and puts the speed back to 1.
    g->speed = 3;
    keys->reset();
    EXPECT_EQ(g->speed, 1.0);
    EXPECT_FALSE(keys->down.attack);
    EXPECT_TRUE(keys->pressedFlags.empty());
}

// A key pressed and let go between two updates (a quick tap on a slow frame) counts once: held and
// pressed in the next update, gone in the one after. So do a tapped Escape (the pause) and Tab
// (the next ally); a tap already read by an update, or before a reset, does not count again.
TEST_F(KeysTest, QuickTapBetweenTwoUpdatesCountsOnce) {
    struct Case {
        const char* what;
        int code;
        bool Keys::Actions::*action;
    };
    for (Case k : {Case{"Space confirms", ' ', &Keys::Actions::confirm}, Case{"F attacks", 'F', &Keys::Actions::attack},
                   Case{"Backspace cancels", BACKSPACE, &Keys::Actions::cancel}}) {
        SCOPED_TRACE(k.what);
        keys->update(1);
        key(k.code, true);
        key(k.code, false);
        keys->update(1);
        EXPECT_TRUE(keys->down.*k.action);
        EXPECT_TRUE(keys->pressed.*k.action);
        keys->update(1);
        EXPECT_FALSE(keys->down.*k.action);
        EXPECT_FALSE(keys->pressed.*k.action);
    }
    // A direction tapped moves one step's worth: pressed once.
    key(UP, true);
    key(UP, false);
    keys->update(1);
    EXPECT_EQ(keys->pressed.yAxis, -1);
    keys->update(1);
    EXPECT_EQ(keys->down.yAxis, 0);

    int toggles = g->ui->pauseToggles;
    key(ESCAPE, true);
    key(ESCAPE, false);
    keys->update(1);
    EXPECT_EQ(g->ui->pauseToggles, toggles + 1);
    keys->update(1);
    EXPECT_EQ(g->ui->pauseToggles, toggles + 1);
    setPaused(*g->ui, false);

    g->state->team = {TeamMember{rt::String("Deza")}, TeamMember{rt::String("Pike")}};
    g->state->currentAlly = 0;
    key(TAB, true);
    key(TAB, false);
    keys->update(1);
    EXPECT_EQ(g->state->currentAlly, 1);
    keys->update(1);
    EXPECT_EQ(g->state->currentAlly, 1);

    // Taps before a reset are forgotten.
    key('G', true);
    key('G', false);
    keys->reset();
    keys->update(1);
    EXPECT_FALSE(keys->down.confirm);
}

TEST_F(KeysTest, RemappedKeysAndTab) {
    // Remapped: index 0 up ... 7 menu; the built-in keys and the touch buttons no longer count;
    // an index past the end reads key code 0 (next, 9, is missing here).
    auto kc = rt::Ref<rt::Array>(new rt::Array({73, 74, 75, 76, 85, 86, 87, 88, 89}));
    GameProps::Props->set(rt::String("keyConfig"), rt::Value(kc));
    key(UP, true);
    key('F', true);
    g->input->attack->pressed(1);
    keys->update(1);
    EXPECT_EQ(keys->down.yAxis, 0);
    EXPECT_FALSE(keys->down.attack);
    key(73, true);
    key(86, true);
    keys->update(1);
    EXPECT_EQ(keys->down.yAxis, -1);
    EXPECT_TRUE(keys->down.attack);
    tap(89);
    EXPECT_TRUE(keys->prev);
    EXPECT_FALSE(keys->next);
    GameProps::Props->set(rt::String("keyConfig"), rt::Value());
    hxd::Key::keyPressed.clear();
    g->input->attack->reset();

    // Tab: the next ally outside developer mode, the menu in it.
    tap(TAB);
    EXPECT_TRUE(keys->next);
    EXPECT_FALSE(keys->down.menu);
    keys->update(1);
    EXPECT_FALSE(keys->next);
    setDev(true);
    int toggles = g->ui->pauseToggles;
    tap(TAB);
    EXPECT_FALSE(keys->next);
    EXPECT_TRUE(keys->down.menu);
    EXPECT_EQ(g->ui->pauseToggles, toggles + 1);
}

TEST_F(KeysTest, AllySwitching) {
    g->state->team = {TeamMember{rt::String("a")}, TeamMember{rt::String("b")}, TeamMember{rt::String("c")}};
    const auto& c = hxd::Pad::DEFAULT_CONFIG;
    struct Case {
        const char* what;
        int from;
        int button;  // pad button, or -1 for the key
        int keyCode;
        bool paused;
        int to;
    };
    const std::vector<Case> cases = {
        {"prev 0 wraps to 2", 0, c.LB, 0, false, 2},
        {"next 2 wraps to 0", 2, c.RB, 0, false, 0},
        {"next 0 gives 1", 0, c.RB, 0, false, 1},
        {"Tab is next", 1, -1, TAB, false, 2},
        {"shoulders wait while paused", 1, c.RB, 0, true, 1},
        {"digit 1", 2, -1, '1', false, 0},
        {"digit 3", 0, -1, '3', false, 2},
        {"digit 4: a team of 3 has none", 1, -1, '4', false, 1},
        {"digits act while paused", 0, -1, '2', true, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        g->state->currentAlly = k.from;
        setPaused(*g->ui, k.paused);
        if (k.button >= 0) {
            pad->buttons[size_t(k.button)] = true;
            keys->update(1);
            pad->buttons[size_t(k.button)] = false;
            keys->update(1);
        } else {
            tap(k.keyCode);
        }
        EXPECT_EQ(g->state->currentAlly, k.to);
    }
    // An empty team keeps the index either way.
    setPaused(*g->ui, false);
    g->state->team.clear();
    g->state->currentAlly = 0;
    for (int b : {c.LB, c.RB}) {
        pad->buttons[size_t(b)] = true;
        keys->update(1);
        pad->buttons[size_t(b)] = false;
        keys->update(1);
    }
    EXPECT_EQ(g->state->currentAlly, 0);
    // The tactics battle scrolls its own allies.
    g->tacticsIA = rt::create<logic::TacticsIA>(false, false);
    pad->buttons[size_t(c.LB)] = true;
    keys->update(1);
    EXPECT_EQ(g->state->currentAlly, 0);
    g->tacticsIA = nullptr;
}

TEST_F(KeysTest, PauseToggleAndItsConditions) {
    struct Case {
        const char* what;
        int input;  // key code, or -1 for the pad's menu button
        bool ending, cardGame, rhythm, dialogue, dev;
        bool toggles;
    };
    const int menuButton = -1;
    const std::vector<Case> cases = {
        {"P pauses", 'P', false, false, false, false, false, true},
        {"the pad's menu button pauses", menuButton, false, false, false, false, false, true},
        {"Escape pauses with no window open", ESCAPE, false, false, false, false, false, true},
        {"Escape with a dialogue open does not", ESCAPE, false, false, false, true, false, false},
        {"P with a dialogue open does", 'P', false, false, false, true, false, true},
        {"Escape in developer mode does not", ESCAPE, false, false, false, false, true, false},
        {"the ending flag blocks P", 'P', true, false, false, false, false, false},
        {"the ending flag blocks Escape", ESCAPE, true, false, false, false, false, false},
        {"the card game blocks P", 'P', false, true, false, false, false, false},
        {"the card game blocks Escape", ESCAPE, false, true, false, false, false, false},
        {"the rhythm mode blocks the menu button", menuButton, false, false, true, false, false, false},
        {"the rhythm mode blocks Escape", ESCAPE, false, false, true, false, false, false},
    };
    const int y = hxd::Pad::DEFAULT_CONFIG.Y;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setDev(k.dev);
        g->state->heroFlags = k.ending ? (1 << int(EntityFlag::FEnd)) : 0;
        composite()->cardGame = k.cardGame;
        g->DDR = k.rhythm ? rt::createEmpty<logic::DDR>() : nullptr;
        g->ui->windows.clear();
        if (k.dialogue) g->ui->windows.push_back(rt::createEmpty<ui::Window>());
        setPaused(*g->ui, false);
        int before = g->ui->pauseToggles;
        if (k.input == menuButton) {
            pad->buttons[size_t(y)] = true;
            keys->update(1);
            pad->buttons[size_t(y)] = false;
        } else {
            tap(k.input);
        }
        keys->update(1);
        EXPECT_EQ(g->ui->pauseToggles - before, k.toggles ? 1 : 0);
        EXPECT_EQ(g->ui->isPaused(), k.toggles);
        // A toggle takes the press: nothing behind the pause sees it.
        if (k.toggles) {
            EXPECT_FALSE(keys->pressed.menu);
        }
    }
    g->DDR = nullptr;
}

TEST_F(KeysTest, CancelUnpausesAndIsTaken) {
    for (int code : {ESCAPE, BACKSPACE}) {
        SCOPED_TRACE(code);
        setPaused(*g->ui, true);
        g->ui->windows.clear();
        g->ui->windows.push_back(rt::createEmpty<ui::Window>());  // the pause menu's window
        key(code, true);
        keys->update(1);
        EXPECT_FALSE(g->ui->isPaused());
        EXPECT_FALSE(keys->pressed.cancel);  // the window behind does not see it
        EXPECT_TRUE(keys->down.cancel);
        key(code, false);
        keys->update(1);
    }
    // Unpaused, cancel is the window's.
    setPaused(*g->ui, false);
    key(BACKSPACE, true);
    keys->update(1);
    EXPECT_FALSE(g->ui->isPaused());
    EXPECT_TRUE(keys->pressed.cancel);
}

TEST_F(KeysTest, ConsoleResetsEveryFrame) {
    key(UP, true);
    key('F', true);
    g->ui->consoleActive = true;
    g->speed = 2;
    frame();
    EXPECT_EQ(keys->down.yAxis, 0);
    EXPECT_FALSE(keys->down.attack);
    EXPECT_EQ(g->speed, 1.0);
    g->ui->consoleActive = false;
    frame();
    EXPECT_EQ(keys->down.yAxis, -1);
    EXPECT_TRUE(keys->down.attack);
}

TEST_F(KeysTest, DeveloperSpeedKeysOnlyInDeveloperMode) {
    struct Case {
        int code;
        std::vector<double> speeds;  // after each press, from 1
    };
    const std::vector<Case> cases = {
        {'R', {0.03, 1, 0.03}},
        {'T', {2, 3, 1}},
        {'Y', {0.6, 0.3, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        setDev(false);
        g->speed = 1;
        tap(k.code);
        EXPECT_EQ(g->speed, 1.0);
        setDev(true);
        for (double s : k.speeds) {
            tap(k.code);
            EXPECT_EQ(g->speed, s);
        }
    }
    // C toggles collisions.
    bool collide = GameProps::Props->get(rt::String("collide")).isTrue();
    tap('C');
    EXPECT_EQ(GameProps::Props->get(rt::String("collide")).isTrue(), !collide);

    // Shift runs at 8 until released; with Ctrl held it does not.
    g->speed = 1;
    key(16, true);
    keys->update(1);
    EXPECT_EQ(g->speed, 8.0);
    key(16, false);
    keys->update(1);
    EXPECT_EQ(g->speed, 1.0);
    key(CTRL, true);
    key(16, true);
    keys->update(1);
    EXPECT_EQ(g->speed, 1.0);
    key(CTRL, false);
    key(16, false);
    keys->update(1);

    // B cycles the collision display: shapes, hit boxes, off; the level follows the shapes.
    auto flags = [] {
        return std::string(GameProps::Props->get(rt::String("showCollide")).isTrue() ? "C" : "-") +
               (GameProps::Props->get(rt::String("showHit")).isTrue() ? "H" : "-");
    };
    std::vector<std::string> cycle;
    for (int i = 0; i < 3; i++) {
        tap('B');
        cycle.push_back(flags() + (g->level->debugCollide ? "+" : ""));
    }
    EXPECT_EQ(cycle, (std::vector<std::string>{"C-+", "-H", "--"}));
}

// A window that counts its page turns.
class Pages : public ui::Window {
public:
    int turns = 0;
    void scrollNext() override { turns++; }
};

// Developer N hurts, with the top-down hero, each monster that can be hit and shows inside the
// HUD; outside developer mode it does nothing. PageUp and PageDown change the period in
// "SylvesForest" only, the hero keeping its place.
TEST_F(KeysTest, DeveloperHurtAndPeriodKeys) {
    auto near = ent::z::Mob::create(rt::String("Bat"), g->hero->sprite->x + 1, g->hero->sprite->y);
    auto far = ent::z::Mob::create(rt::String("Bat"), g->hero->sprite->x + 400, g->hero->sprite->y);
    near->scriptLock = far->scriptLock = false;  // the fixture's kind is not a top-down one
    expectDevHurtOnlyInView(*near, *far);
    near->remove();
    far->remove();

    tap(33);  // not in "SylvesForest": nothing
    EXPECT_EQ(g->state->currentTime, 0);
    g->state->currentLevel = rt::String("SylvesForest");
    g->changeLevel();
    g->hero->sprite->set_x(5.5);
    g->hero->sprite->set_y(4.25);
    g->hero->sprite->dir = 4;
    tap(33);
    EXPECT_EQ(g->state->currentTime, 1);
    EXPECT_EQ(g->state->heroDir, 4);
    EXPECT_EQ(g->level->id(), rt::String("SylvesForest"));
    EXPECT_EQ(g->hero->sprite->x, 5.5);
    EXPECT_EQ(g->hero->sprite->y, 4.25);
    tap(34);
    EXPECT_EQ(g->state->currentTime, 0);
    setDev(false);
}

// Developer N in a platform level hurts, with the side-view hero and its weapon, each monster that
// can be hit and shows inside the HUD; a monster blinking from the blow is left alone.
TEST_F(KeysTest, DeveloperHurtInAPlatformLevel) {
    // The sounds of a platform monster's blow and death.
    std::string extra = gametest::writeFixturePack("keys_platform.pak", root, [](hxd::fmt::pak::Writer& w, const std::string&) {
        for (const char* p : {"sfxBank/fight/hit2.wav", "sfxBank/mobs/default_death.wav", "sfxBank/fight/hit_block.wav"})
            w.add(p, gametest::wavBytes());
    });
    dynamic_cast<hxd::fmt::pak::FileSystem&>(*hxd::Res::get_loader()->fs).loadPak(rt::String(extra));
    go("PWalls", 0);
    ASSERT_EQ(g->mode, Game::Platform);
    ASSERT_TRUE(dynamic_cast<ent::p::Hero*>(g->hero.get()));
    double x = g->hero->sprite->x, y = g->hero->sprite->y;
    auto near = rt::create<ent::p::Mob>(rt::String("Bat"), x + 1, y);
    auto far = rt::create<ent::p::Mob>(rt::String("Bat"), x + 400, y);
    frame();
    expectDevHurtOnlyInView(*near, *far);
    int once = near->life;
    tap('N');
    EXPECT_EQ(near->life, once) << "still blinking: not hit again";
    EXPECT_GT(g->hero->life, 0);
    near->remove();
    far->remove();
    setDev(false);
}

// Developer Backspace restarts from the state stored under "save"; with none stored it does nothing.
TEST_F(KeysTest, DeveloperRestartFromTheStoredState) {
    setDev(true);
    tap(8);
    usleep(3000);
    rt::MainLoop::runPass();
    EXPECT_EQ(Game::inst.get(), g);
    hxd::Save::save(rt::Value(stateAt("Library", 0)), State::PREFIX_SAVE_PATH + rt::String("save"), false);
    rt::Ref<Game> old(g);
    tap(8);
    usleep(3000);  // the restart waits for the loop's next turn
    rt::MainLoop::runPass();
    ASSERT_NE(Game::inst, old);
    EXPECT_EQ(Game::inst->state->currentLevel, rt::String("Library"));
    setDev(false);
}

// In developer mode Escape skips the scene at the loop's next turn: the cutscene runs fast up to its
// resume(), every open window that holds the hero turns its page, the others stay.
TEST_F(KeysTest, DeveloperEscapeSkipsTheScene) {
    auto cut = rt::create<logic::Script>(rt::String("cut"), rt::String("extra/rtc/cut.js"));
    cut->load(rt::String("function main() { wait(5); log('fast'); resume(); wait(5); log('slow'); }"));
    std::vector<std::string> log;
    cut->bindSync(rt::String("log"), rt::fn([&](rt::Value v) { log.push_back(v.toString().utf8()); }));
    cut->call(rt::String("main"), {}, [] {});
    g->logic->rtc = cut;
    auto holding = rt::create<Pages>();
    holding->lockHero = true;
    auto free = rt::create<Pages>();
    free->lockHero = false;
    setDev(false);
    tap(27);
    rt::MainLoop::runPass();
    EXPECT_EQ(holding->turns, 0);
    EXPECT_TRUE(log.empty());
    setDev(true);
    tap(27);
    EXPECT_EQ(holding->turns, 0);  // not from inside the frame update
    rt::MainLoop::runPass();
    EXPECT_EQ(holding->turns, 1);
    EXPECT_EQ(free->turns, 0);
    EXPECT_EQ(log, std::vector<std::string>{"fast"});
    EXPECT_FALSE(cut->hasResume);
    // A second skip, with no resume() left, runs the cutscene to its end.
    EXPECT_TRUE(g->logic->skip());
    EXPECT_EQ(holding->turns, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"fast", "slow"}));
    holding->remove();
    free->remove();
    g->logic->rtc = nullptr;
    cut->dispose();
}

// The title's own pad has no game: it reads and edges the actions and the shoulders, nothing more.
TEST(KeysOnTitle, ReadsWithoutDispatching) {
    GameProps::resetProps();
    hxd::Key::keyPressed.clear();
    ASSERT_FALSE(Game::inst);
    auto k = rt::create<Keys>();
    EXPECT_EQ(k->game, nullptr);
    auto key = [](int code) {
        auto e = rt::create<hxd::Event>(hxd::EventKind::EKeyDown);
        e->keyCode = code;
        hxd::Key::onEvent(e);
    };
    key(TAB);
    key('P');
    key(UP);
    ui::UI::extraAction = true;
    k->update(1);
    EXPECT_TRUE(k->next);
    EXPECT_TRUE(k->pressed.menu);  // no pause takes it
    EXPECT_TRUE(k->pressed.attack);
    EXPECT_EQ(k->pressed.yAxis, -1);
    EXPECT_TRUE(ui::UI::extraAction);  // consumed by the game's dispatch only
    ui::UI::extraAction = false;
    hxd::Key::keyPressed.clear();
}

TEST(KeysQuality, LevelsWriteTheGraphicsOptions) {
    GameProps::resetProps();
    auto k = rt::create<Keys>();
    auto gfx = [] { return GameProps::Props->get(rt::String("gfx")).as<rt::Anon>(); };
    auto row = [&] {
        auto g = gfx();
        auto b = [&](const char* f) { return g->get(rt::String(f)).isTrue() ? "1" : "0"; };
        auto i = [&](const char* f) { return std::to_string(g->get(rt::String(f)).toInt()); };
        return std::string(b("fxaa")) + i("shadowsQuality") + i("dofQuality") + b("waterHD") + b("lowRes") + b("fog");
    };
    EXPECT_EQ(row(), "010010");  // the defaults are level 2
    k->setQuality(0);
    EXPECT_EQ(row(), "133101");
    k->setQuality(7);  // unknown: unchanged
    EXPECT_EQ(row(), "133101");
    k->setQuality(1);
    EXPECT_EQ(row(), "010000");
    k->setQuality(2);
    EXPECT_EQ(row(), "010010");
    GameProps::resetProps();
}

}  // namespace
}  // namespace keys_test
