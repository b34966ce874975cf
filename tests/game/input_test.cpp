// The touch pad on a running game: its geometry in percent of the scene, the layouts of the input
// states, fingers on buttons, the joystick and the D-pad, switching touch off and on, and the
// presets with their files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdb/Json.h"
#include "ent/s/Hero.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/InputData.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/State.h"
#include "game/Vector2.h"
#include "game_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "hxd/Event.h"
#include "hxd/Res.h"
#include "hxd/Save.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "rt/Array.h"
#include "rt/Enum.h"
#include "rt/Error.h"

namespace input_test {
namespace {

using gametest::GameTest;
using hxd::EventKind;
using S = InputState;
using T = InputType;

class InputTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        g = &startGame(stateAt("HouseInterior", 0));
        in = g->input.get();
    }
    static rt::Ref<hxd::Event> event(EventKind k, double x, double y, int64_t finger) {
        return rt::create<hxd::Event>(k, x, y, finger);
    }
    static int bitmaps(const h2d::Sprite& s) {
        int n = 0;
        for (int i = 0; i < s.numChildren(); i++) n += dynamic_cast<h2d::Bitmap*>(s.getChildAt(i).get()) ? 1 : 0;
        return n;
    }
    std::string presetPath(int i) const { return docs() + "/InputData" + std::to_string(i) + ".sav"; }
    static rt::Ref<InputData> readPreset(const std::string& path) {
        auto r = hxd::Save::read(rt::String(path.substr(0, path.size() - 4)), false, {"InputData", "Profile", "Vector2", "InputType"});
        return r.found == hxd::Save::Found::Value ? r.value.as<InputData>() : nullptr;
    }

    Game* g = nullptr;
    Input* in = nullptr;
};

// On a 2048 x 1536 scene a control at (80, 60) of diameter 10 is a circle of radius 76.8 centred
// at x = 1638.4 + (204.8 - 153.6) / 2 = 1664, y = 921.6, its touch zone 1.5 times as wide; the
// joystick base sits at (347.2, 1188.8) with a radius of 153.6.
TEST_F(InputTest, GeometryInPercentOfTheScene) {
    auto p = Input::inputStateData[S::EXPLORATION]->profile(T::ATTACK_BUTTON);
    p->position = rt::create<Vector2>(80, 60);
    p->diameter = 10;
    p->inputMargin = rt::create<Vector2>(1.5, 1.5);
    in->s2d->setFixedSize(2048, 1536);
    in->reset();
    in->init();
    EXPECT_DOUBLE_EQ(in->toScreenSize(AxisDirection::HORIZONTAL, 10), 204.8);
    EXPECT_DOUBLE_EQ(in->toScreenSize(AxisDirection::VERTICAL, 10), 153.6);
    auto& d = *in->attackButton->display;
    EXPECT_NEAR(d.x, 1664, 1e-9);
    EXPECT_NEAR(d.y, 921.6, 1e-9);
    EXPECT_NEAR(d.xMax, 76.8, 1e-9);
    auto& zone = *in->attackButton->input;
    EXPECT_NEAR(zone.width, 230.4, 1e-9);
    EXPECT_NEAR(zone.height, 230.4, 1e-9);
    EXPECT_NEAR(zone.x, -115.2, 1e-9);
    EXPECT_NEAR(zone.y, -115.2, 1e-9);
    EXPECT_NEAR(in->pad->x, 347.2, 1e-9);
    EXPECT_NEAR(in->pad->y, 1188.8, 1e-9);
    EXPECT_NEAR(in->pad->xMax, 153.6, 1e-9);
    // The floating joystick's zone: the lower-left third of the screen.
    auto& stick = *in->smallPad->input;
    EXPECT_EQ(stick.parent, in->s2d.get());
    EXPECT_DOUBLE_EQ(stick.y, 768);
    EXPECT_NEAR(stick.width, 675.84, 1e-9);
    EXPECT_DOUBLE_EQ(stick.height, 768);
    // The wing button: top-right corner, 20 pixels in; the fixture's picture is 16 x 16, made 24 x 24.
    EXPECT_DOUBLE_EQ(in->flyButton->input->width, 24);
    EXPECT_DOUBLE_EQ(in->flyButton->display->x, 2048 - 12 - 20);
    EXPECT_DOUBLE_EQ(in->flyButton->display->y, 12 + 20);
    // The cross: arms of half-length D/2 % of the height, 0.3 of that wide.
    in->setInputState(S::MINIGAME);
    auto& cross = *in->dPad->display;
    EXPECT_NEAR(cross.xMax, 76.8, 1e-9);
    EXPECT_NEAR(cross.yMin, -76.8, 1e-9);
    EXPECT_TRUE(cross.visible);
    EXPECT_FALSE(in->pad->visible);
    // Hiding everything: every fill has alpha 0 and the wing button is not made.
    in->hideEverything = true;
    in->reset();
    in->init();
    EXPECT_FALSE(in->flyButton->display);
    EXPECT_EQ(in->pad->alpha, 0);
    EXPECT_EQ(in->pad->curA, 0);
    EXPECT_EQ(in->attackButton->display->curA, 0);
    EXPECT_EQ(in->dPad->display->curA, 0);
}

TEST_F(InputTest, LayoutsOfTheInputStates) {
    struct Case {
        S state;
        bool ddrDpadOnly;
        bool stick, cross;
        bool action, attack, upLane, cancel;
        // What the attack button drives (attack, action) and the action button (action).
        bool attackDrivesAttack, attackDrivesAction, actionDrivesAction;
    };
    const Case cases[] = {
        {S::MENU, false, false, false, false, false, false, false, false, false, false},
        {S::EXPLORATION, false, true, false, false, true, false, false, true, true, false},
        {S::PLATFORM, false, true, false, true, true, false, false, true, false, true},
        {S::STREETFIGHTER, false, true, false, true, true, false, false, true, false, true},
        {S::GUITARHERO, true, false, true, false, false, false, false, false, false, false},
        {S::GUITARHERO, false, false, false, true, true, true, true, true, false, true},
        {S::FULLTOUCH, false, false, false, false, false, false, false, false, false, false},
        {S::MINIGAME, false, false, true, false, true, false, false, true, true, false},
        {S::SHOOTER, false, false, false, false, true, false, false, true, true, false},
    };
    auto opts = GameProps::Props->get(rt::String("gameplayOptions"));
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::toValue(c.state).toString().utf8() + (c.ddrDpadOnly ? " (D-pad only)" : ""));
        rt::setField(opts, rt::String("ddrDpadOnly"), rt::Value(c.ddrDpadOnly));
        in->setInputState(c.state);
        EXPECT_EQ(in->currentState, c.state);
        EXPECT_EQ(in->pad->visible, c.stick);
        EXPECT_EQ(in->smallPad->enabled, c.stick);
        EXPECT_EQ(in->dPad->display->visible, c.cross);
        EXPECT_EQ(in->dPad->enabled, c.cross);
        EXPECT_EQ(in->actionButton->display->visible, c.action);
        EXPECT_EQ(in->attackButton->display->visible, c.attack);
        EXPECT_EQ(in->ddrUpButton->display->visible, c.upLane);
        EXPECT_EQ(in->cancelButton->display->visible, c.cancel);
        EXPECT_EQ(in->shooterTouch->visible, c.state == S::SHOOTER);
        auto drives = [](const Button& b, const rt::Ref<ButtonTouch>& t) {
            return std::find(b.buttons.begin(), b.buttons.end(), t) != b.buttons.end();
        };
        EXPECT_EQ(drives(*in->attackButton, in->attack), c.attackDrivesAttack);
        EXPECT_EQ(drives(*in->attackButton, in->action), c.attackDrivesAction);
        EXPECT_EQ(drives(*in->actionButton, in->action), c.actionDrivesAction);
        // The touch pad is drawn last.
        EXPECT_TRUE(g->view->passes.back().is(in->s2d.get()));
    }
    rt::setField(opts, rt::String("ddrDpadOnly"), rt::Value(false));

    // ENDING holds until STOP_ENDING, which leads to EXPLORATION.
    in->setInputState(S::ENDING);
    in->hide();
    in->setInputState(S::PLATFORM);
    EXPECT_EQ(in->currentState, S::ENDING);
    EXPECT_FALSE(in->stateHasChanged);
    in->setInputState(S::STOP_ENDING);
    EXPECT_EQ(in->currentState, S::EXPLORATION);
    EXPECT_TRUE(in->stateHasChanged);

    // MENU while in PLATFORM, then the rollback: back in PLATFORM, the state before it remembered.
    in->setInputState(S::MINIGAME);
    in->setInputState(S::PLATFORM);
    in->setInputState(S::MENU);
    EXPECT_EQ(in->previousState, S::PLATFORM);
    in->rollbackInputState();
    EXPECT_EQ(in->currentState, S::PLATFORM);
    EXPECT_EQ(in->previousState, S::MINIGAME);
    in->setInputState(std::nullopt);
    EXPECT_EQ(in->currentState, S::PLATFORM);

    // hide and the way back: nothing comes back once a state was set in between.
    in->hide();
    EXPECT_FALSE(in->attackButton->display->visible);
    EXPECT_FALSE(in->pad->visible);
    in->resetToPreviousState();
    EXPECT_TRUE(in->attackButton->display->visible);
    EXPECT_TRUE(in->actionButton->display->visible);
    EXPECT_TRUE(in->pad->visible);
    in->hide();
    in->setInputState(S::MENU);
    in->setInputState(S::FULLTOUCH);
    in->resetToPreviousState();
    EXPECT_FALSE(in->attackButton->display->visible);
}

// A level's state: the platform style (but its final boss), the two platform levels of the other
// styles, the shoot-em-up when it is played by touch, otherwise exploring, with the wing button on
// the world map once the wing is owned.
TEST_F(InputTest, InitLevelChoosesTheState) {
    auto opts = GameProps::Props->get(rt::String("gameplayOptions"));
    EXPECT_EQ(in->currentState, S::EXPLORATION);
    g->mode = 1;
    in->initLevel();
    EXPECT_EQ(in->currentState, S::PLATFORM);
    g->mode = 3;
    rt::setField(opts, rt::String("shooterIsTouch"), rt::Value(true));
    in->initLevel();
    EXPECT_EQ(in->currentState, S::SHOOTER);
    rt::setField(opts, rt::String("shooterIsTouch"), rt::Value(false));
    in->initLevel();
    EXPECT_EQ(in->currentState, S::EXPLORATION);
    EXPECT_FALSE(in->hasFlyButton);
    go("WorldMap", 0);
    EXPECT_EQ(in->currentState, S::EXPLORATION);
    EXPECT_FALSE(in->hasFlyButton);
    g->state->inventory.push_back({rt::String("Wing"), 1});
    go("WorldMap", 0);
    EXPECT_TRUE(in->hasFlyButton);
    EXPECT_TRUE(in->flyButton->display->visible);
    go("PWalls", 0);
    EXPECT_EQ(in->currentState, S::PLATFORM);
}

// The attack button of EXPLORATION drives attack and action, so Keys sees attack and confirm. Two
// fingers on one button: the latest finger owns its actions, so lifting the earlier releases
// nothing and lifting the later releases them all.
TEST_F(InputTest, FingersOnTheButtons) {
    auto& zone = in->attackButton->input;
    zone->onPush(event(EventKind::EPush, 1, 1, 7));
    EXPECT_TRUE(in->attack->isPressed);
    EXPECT_TRUE(in->action->isPressed);
    g->keys->update(1);
    EXPECT_TRUE(g->keys->pressed.attack);
    EXPECT_TRUE(g->keys->pressed.confirm);
    // A 64-bit finger id: both words count.
    const int64_t second = hxd::Event::makeFingerId(1, 7);
    zone->onPush(event(EventKind::EPush, 1, 1, second));
    zone->onRelease(event(EventKind::ERelease, 1, 1, 7));
    EXPECT_TRUE(in->attack->isPressed);
    EXPECT_TRUE(in->action->isPressed);
    zone->onRelease(event(EventKind::ERelease, 1, 1, second));
    EXPECT_FALSE(in->attack->isPressed);
    EXPECT_FALSE(in->action->isPressed);
    EXPECT_EQ(in->attack->fingerId, ButtonTouch::NO_FINGER);
    // In the rhythm mode (buttons rather than the D-pad) each lane has its own button.
    rt::setField(GameProps::Props->get(rt::String("gameplayOptions")), rt::String("ddrDpadOnly"), rt::Value(false));
    in->setInputState(S::GUITARHERO);
    in->ddrUpButton->input->onPush(event(EventKind::EPush, 1, 1, 3));
    EXPECT_TRUE(in->ddrUp->isPressed);
    EXPECT_FALSE(in->attack->isPressed);
    // A new state drops what the buttons held.
    in->setInputState(S::MENU);
    EXPECT_FALSE(in->ddrUp->isPressed);
}

TEST_F(InputTest, JoystickAndDPadDirections) {
    in->s2d->setFixedSize(2048, 1536);
    // Joystick: r = 153.6 + 3; 10 pixels right is 0.0639, inside the dead zone; 100 is 0.639.
    struct Case {
        double dx, dy, x, y, deadX, deadY;
    };
    const Case joystick[] = {
        {10, 0, 10 / 156.6, 0, 0, 0},
        {100, 0, 100 / 156.6, 0, 100 / 156.6, 0},
        {0, -300, 0, -1, 0, -1},
        {300, 400, 0.6, 0.8, 0.6, 0.8},
    };
    for (const Case& c : joystick) {
        in->moveTo(c.dx, c.dy);
        ASSERT_TRUE(in->pos);
        EXPECT_NEAR(in->pos->x, c.x, 1e-12);
        EXPECT_NEAR(in->pos->y, c.y, 1e-12);
        auto d = in->getPosWithDeadZone();
        EXPECT_NEAR(d->x, c.deadX, 1e-12);
        EXPECT_NEAR(d->y, c.deadY, 1e-12);
    }
    EXPECT_NEAR(in->pos->x, 0.6, 1e-12);
    EXPECT_NEAR(0.0639, 10 / 156.6, 1e-4);
    // The knob stops at the rim.
    EXPECT_NEAR(in->smallPad->display->x, 0.6 * 156.6, 1e-9);

    // D-pad: four sectors; the diagonal ones keep the previous direction.
    in->setInputState(S::MINIGAME);
    auto& cross = in->dPad->input;
    const double cx = cross->width / 2, cy = cross->height / 2;
    cross->onPush(event(EventKind::EPush, cx + 30, cy + 5, 4));
    EXPECT_EQ(in->pos->x, 1);
    EXPECT_EQ(in->pos->y, 0);
    cross->onMove(event(EventKind::EMove, cx + 20, cy + 20, 4));  // 45 degrees
    EXPECT_EQ(in->pos->x, 1);
    EXPECT_EQ(in->pos->y, 0);
    cross->onMove(event(EventKind::EMove, cx - 2, cy - 40, 4));
    EXPECT_EQ(in->pos->x, 0);
    EXPECT_EQ(in->pos->y, -1);
    cross->onMove(event(EventKind::EMove, cx - 50, cy, 9));  // another finger moves nothing
    EXPECT_EQ(in->pos->y, -1);
    cross->onMove(event(EventKind::EMove, cx - 50, cy, hxd::kNoFinger));
    EXPECT_EQ(in->pos->y, -1);
    // Released: no direction at all, so keys and the pad are read again.
    cross->onRelease(event(EventKind::ERelease, cx, cy, 4));
    EXPECT_FALSE(in->pos);
    g->keys->update(1);
    EXPECT_EQ(g->keys->down.yAxis, 0);
}

// The shoot-em-up drag: the held finger's moves carry the hero by 4 half-widths of its band across
// the whole width and by its height across the whole height, inside the band around the camera;
// the latest finger down is the one held.
TEST_F(InputTest, ShootEmUpDragMovesTheHero) {
    auto hero = rt::create<ent::s::Hero>(10.0, 5.0);
    hero->cymin = 1, hero->cymax = 1;
    EXPECT_EQ(hero->cx, 6.5);  // outside the level's parts 3 to 5
    if (g->scroll) g->scroll->x = 10, g->scroll->y = 5;
    g->hero = hero;
    in->s2d->setFixedSize(1000, 500);
    in->setInputState(S::SHOOTER);
    ASSERT_EQ(in->shooterHero, hero);
    EXPECT_DOUBLE_EQ(in->ratioY, 2.0 / 500);
    auto& zone = in->shooterTouch;
    zone->onPush(event(EventKind::EPush, 100, 100, 3));
    zone->onMove(event(EventKind::EMove, 200, 150, 3));
    EXPECT_NEAR(hero->sprite->x, 12.6, 1e-12);
    EXPECT_NEAR(hero->sprite->y, 5.2, 1e-12);
    // A second finger takes over; the first one's moves and release then do nothing.
    zone->onPush(event(EventKind::EPush, 500, 300, 4));
    zone->onMove(event(EventKind::EMove, 600, 300, 4));
    EXPECT_NEAR(hero->sprite->x, 15.2, 1e-12);
    zone->onMove(event(EventKind::EMove, 900, 300, 3));
    zone->onRelease(event(EventKind::ERelease, 900, 300, 3));
    EXPECT_NEAR(hero->sprite->x, 15.2, 1e-12);
    // The last release's move would pass the band's edge: the hero stops on it.
    zone->onRelease(event(EventKind::ERelease, 650, 300, 4));
    EXPECT_NEAR(hero->sprite->x, 16.5, 1e-12);
    EXPECT_EQ(in->lastMoveX, 0);
    // Leaving the state lets go of the hero.
    in->setInputState(S::EXPLORATION);
    EXPECT_FALSE(in->shooterHero);
    EXPECT_FALSE(in->shooterTouch->visible);
}

// Every state change puts the state's picture on its button: one picture, not one more each time.
TEST_F(InputTest, AButtonsPictureReplacesTheLastOne) {
    rt::setField(GameProps::Props->get(rt::String("gameplayOptions")), rt::String("ddrDpadOnly"), rt::Value(false));
    for (S s : {S::PLATFORM, S::STREETFIGHTER, S::MENU, S::PLATFORM, S::GUITARHERO, S::EXPLORATION, S::SHOOTER})
        in->setInputState(s);
    EXPECT_EQ(bitmaps(*in->attackButton->display), 1);
    EXPECT_EQ(bitmaps(*in->actionButton->display), 1);
    ASSERT_TRUE(in->attackButton->pictureBitmap);
    EXPECT_EQ(in->attackButton->picture->width, 16);  // the bullet, not an arrow cell
    // Scaled twice and centred.
    EXPECT_EQ(in->attackButton->pictureBitmap->scaleX, 2);
    EXPECT_EQ(in->attackButton->pictureBitmap->x, -16);
    in->setInputState(S::GUITARHERO);
    EXPECT_EQ(in->attackButton->picture->width, 64);
    EXPECT_EQ(in->attackButton->picture->x, 192);
    EXPECT_EQ(in->ddrUpButton->picture->x, 0);
    EXPECT_EQ(bitmaps(*in->attackButton->display), 1);
}

// A key turns the touch pad off, leaving a full-screen zone; a tap brings every control back.
TEST_F(InputTest, AKeyTurnsTouchOffAndATapBringsItBack) {
    in->setInputState(S::PLATFORM);
    g->keys->useKeyboard = true;
    in->update(1);
    EXPECT_FALSE(in->useTouch);
    EXPECT_FALSE(g->keys->useKeyboard);
    EXPECT_FALSE(in->attackButton->display);
    EXPECT_FALSE(in->pad);
    ASSERT_TRUE(in->tapZone);
    EXPECT_EQ(in->s2d->numChildren(), 1);
    in->update(1);
    EXPECT_FALSE(in->useTouch);
    in->tapZone->onClick(event(EventKind::ERelease, 5, 5, 2));
    EXPECT_TRUE(in->didTouchScreen);
    in->update(1);
    EXPECT_TRUE(in->useTouch);
    EXPECT_FALSE(in->didTouchScreen);
    ASSERT_TRUE(in->attackButton->display);
    EXPECT_TRUE(in->attackButton->display->visible);
    EXPECT_TRUE(in->actionButton->display->visible);
    EXPECT_TRUE(in->pad->visible);
    EXPECT_EQ(bitmaps(*in->attackButton->display), 1);
    // The bindings stay: the attack button still drives the attack.
    in->attackButton->input->onPush(event(EventKind::EPush, 1, 1, 1));
    EXPECT_TRUE(in->attack->isPressed);
}

// First start: ten files of six profiles from the config, the joystick floating.
TEST_F(InputTest, FirstStartWritesTenPresetFiles) {
    for (int i = 0; i < InputData::STATES; i++) {
        SCOPED_TRACE(i);
        auto d = readPreset(presetPath(i));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->inputStateIndex, i);
        EXPECT_FALSE(d->staticPad);
        ASSERT_EQ(d->profiles->length(), 6);
        for (int t = 0; t < 6; t++) {
            auto p = d->profile(T(t));
            EXPECT_EQ(rt::fromValue<T>(p->inputType), T(t));
            EXPECT_DOUBLE_EQ(p->position->x, 10 * t + i);
            EXPECT_DOUBLE_EQ(p->position->y, 50 + t);
            EXPECT_DOUBLE_EQ(p->inputMargin->y, 1.5);
        }
    }
    // The file names the classes and the type by name.
    std::ifstream f(presetPath(3));
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("InputData"), std::string::npos);
    EXPECT_NE(text.find("DDRUP_BUTTON"), std::string::npos);
    // resetPresets: every state from the config again, the static joystick off.
    Input::inputStateData[S::PLATFORM]->staticPad = true;
    Input::savePresets();
    EXPECT_TRUE(readPreset(presetPath(2))->staticPad);
    Input::resetPresets();
    EXPECT_FALSE(Input::inputStateData[S::PLATFORM]->staticPad);
    EXPECT_FALSE(readPreset(presetPath(2))->staticPad);
}

// Files that do not hold this state's whole preset are rebuilt from the config alone: another
// state's preset, a preset short of controls, a damaged text (kept aside), a value of another
// class or a class the presets never hold (kept aside).
TEST_F(InputTest, ForeignShortAndDamagedPresetFilesAreRebuilt) {
    auto foreign = Input::inputStateData[S::FULLTOUCH];  // index 4
    foreign->staticPad = true;
    hxd::Save::save(rt::Value(foreign), Input::presetFile(3));
    auto shortOne = rt::create<InputData>();
    shortOne->inputStateIndex = 5;
    shortOne->staticPad = true;
    shortOne->profiles->push(rt::Value(rt::create<Profile>(1, 2, 3, 4, 5)));
    hxd::Save::save(rt::Value(shortOne), Input::presetFile(5));
    hxd::Save::writeFileAtomic(presetPath(6), "oy9:profilesa");
    hxd::Save::save(rt::Value(rt::create<Vector2>(1, 2)), Input::presetFile(7));
    hxd::Save::save(rt::Value(rt::create<State>()), Input::presetFile(8));

    Input::loadPresets();
    for (int i : {3, 5, 6, 7, 8}) {
        SCOPED_TRACE(i);
        auto& d = *Input::inputStateData[S(i)];
        EXPECT_EQ(d.inputStateIndex, i);
        ASSERT_EQ(d.profiles->length(), 6);
        EXPECT_DOUBLE_EQ(d.profile(T::CANCEL_BUTTON)->position->x, 30 + i);
        auto file = readPreset(presetPath(i));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->inputStateIndex, i);
        EXPECT_EQ(file->profiles->length(), 6);
    }
    // Another state's static joystick is not taken over; a short preset of this state keeps its own.
    EXPECT_FALSE(Input::inputStateData[S::GUITARHERO]->staticPad);
    EXPECT_TRUE(Input::inputStateData[S::STREETFIGHTER]->staticPad);
    for (int i : {6, 7, 8}) EXPECT_TRUE(std::filesystem::exists(presetPath(i) + ".damaged")) << i;
    EXPECT_FALSE(std::filesystem::exists(presetPath(3) + ".damaged"));
}

// A config that misses a state or a control fails naming the file and the indexes.
TEST_F(InputTest, ConfigMissingAStateOrControlFailsNamingIt) {
    struct Case {
        std::string config, message;
    };
    std::string full = gametest::inputConfigTxt();
    // Cut the config after the state of index `states`, or state 2's profiles after control 3.
    auto upTo = [&](int states) {
        size_t at = 0;
        for (int i = 0; i < states; i++) at = full.find("]}", at) + 2;
        return full.substr(0, at) + "]}";
    };
    std::string shortControls = full;
    {
        size_t state2 = full.find("{\"profiles\"", full.find("{\"profiles\"", full.find("{\"profiles\"") + 1) + 1);
        size_t p = state2;
        for (int t = 0; t < 4; t++) p = full.find('}', p) + 1;
        shortControls = full.substr(0, p) + full.substr(full.find(']', p));
    }
    const Case cases[] = {
        {upTo(3), "extra/inputConfig.txt: state 3 (GUITARHERO) is missing"},
        {shortControls, "extra/inputConfig.txt: state 2 (PLATFORM), control 4 (DPAD_INPUT) is missing"},
        {"{\"other\":1}", "extra/inputConfig.txt: no \"inputDatas\" array"},
        {"{\"inputDatas\":[{\"profiles\":[{\"xPercent\":\"1\"}]}]}",
         "extra/inputConfig.txt: state 0 (MENU), control 0 (ACTION_BUTTON): missing \"yPercent\""},
    };
    auto kept = hxd::Res::get_loader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        hxd::fmt::pak::Writer w;
        w.add("extra/inputConfig.txt", c.config);
        std::string pak = root + "/config.pak";
        w.writeFile(pak);
        auto fs = rt::create<hxd::fmt::pak::FileSystem>();
        fs->loadPak(rt::String(pak));
        auto loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs));
        hxd::Res::set_loader(loader);
        try {
            Input::resetPresets();
            ADD_FAILURE() << "no failure";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.message().utf8(), c.message);
        }
        hxd::Res::set_loader(kept);
        loader->dispose();
    }
    // A value that is no number reads as NaN.
    auto p = Profile::createFromJson(cdb::parseJson(std::string_view(
                                         "{\"xPercent\":\"abc\",\"yPercent\":\"2.5\",\"diameter\":\"1e1\",\"xMargin\":\"1\",\"yMargin\":\"1\"}")),
                                     "here");
    EXPECT_TRUE(std::isnan(p->position->x));
    EXPECT_EQ(p->position->y, 2.5);
    EXPECT_EQ(p->diameter, 10);
}

}  // namespace
}  // namespace input_test
