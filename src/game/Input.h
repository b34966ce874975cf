// The on-screen touch pad of the game in progress (`Game.input`): a joystick or a D-pad cross,
// four action buttons and a wing button drawn in a 2D scene of its own (the game's last pass and
// one of its event scenes). Each input state chooses the controls, what they drive and their
// pictures; the current state's preset places them in percent of the scene. Fingers become the
// four touch actions and the direction `pos` that `Keys` reads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/InputData.h"
#include "rt/ClassDecl.h"
#include "rt/Value.h"

class Game;
class Vector2;
namespace h2d {
class Bitmap;
class Graphics;
class Interactive;
class Scene;
class Tile;
}  // namespace h2d
namespace hxd {
class Event;
}
namespace ent::s {
class Hero;
}

// One touch action: pressed by a finger and released only by that finger.
class ButtonTouch : public rt::Object {
    QV_CLASS(ButtonTouch, rt::Object)
public:
    static constexpr int64_t NO_FINGER = -1;  // both 32-bit words -1
    bool isPressed = false;
    int64_t fingerId = NO_FINGER;

    void construct() { reset(); }
    void reset() { isPressed = false, fingerId = NO_FINGER; }
    void pressed(int64_t finger) { isPressed = true, fingerId = finger; }
    bool isReleased(int64_t finger) const { return finger == fingerId; }
};

// What is drawn and where it is touched.
class Interactible : public rt::Object {
    QV_CLASS(Interactible, rt::Object)
public:
    rt::Ref<h2d::Graphics> display;
    rt::Ref<h2d::Interactive> input;
    bool enabled = false;

    Interactible();
    ~Interactible() override;
    void construct() {}
    void remove();
};

class Button : public Interactible {
    QV_CLASS(Button, Interactible)
public:
    std::vector<rt::Ref<ButtonTouch>> buttons;  // the touch actions it drives
    rt::Ref<h2d::Tile> picture;                 // shown on the display; one at a time
    rt::Ref<h2d::Bitmap> pictureBitmap;

    Button();
    ~Button() override;
    void construct() { Super::construct(); }
};

class Input : public rt::Object {
    QV_CLASS(Input, rt::Object)
public:
    static constexpr double DEFAULT_PAD_SIZE = 20, DEFAULT_SMALLPAD_SIZE = 7;
    static const char* const CONFIG_PATH;
    static inline std::map<InputState, rt::Ref<InputData>> inputStateData;

    Game* game = nullptr;
    rt::Ref<h2d::Scene> s2d;
    rt::Ref<h2d::Graphics> pad;  // the joystick base
    rt::Ref<Button> actionButton, attackButton, ddrUpButton, cancelButton, flyButton;
    rt::Ref<Interactible> dPad, smallPad;
    rt::Ref<h2d::Interactive> shooterTouch;
    rt::Ref<h2d::Interactive> tapZone;  // the full-screen zone that notices a tap
    double lastMoveX = 0, lastMoveY = 0;
    double ratioX = 0, ratioY = 0;  // level width / scene width, hero height / scene height
    rt::Ref<ent::s::Hero> shooterHero;
    double border = 40;
    int32_t color = 0, pressedColor = 0;
    bool hasActionButton = false, hasAttackButton = false, hasDdrUpButton = false, hasCancelButton = false,
         hasFlyButton = false;
    bool hadActionButton = false, hadAttackButton = false, hadDdrUpButton = false, hadCancelButton = false,
         wasJoyVisible = false;
    rt::Ref<ButtonTouch> action, attack, ddrUp, cancel;
    rt::Ref<Vector2> pos;  // the stick or cross direction; null until touched
    double deadZone = 0.4;
    bool isDdrMode = false;
    bool isDpad = false;
    bool isJoyVisible = true;
    bool hideEverything = false;
    InputState currentState = InputState::EXPLORATION;
    std::optional<InputState> previousState, previousMenuState;
    bool hasControllerConnected = false;
    bool useTouch = true;
    bool stateHasChanged = false;
    bool didTouchScreen = false;
    int64_t dPadFinger = ButtonTouch::NO_FINGER, shooterFinger = ButtonTouch::NO_FINGER;
    bool dragging = false;  // the joystick's drag is the scene's current one

    Input();
    ~Input() override;
    void construct(int32_t color = 0x4CE4E4E4, int32_t pressedColor = 0x4C181818, int32_t border = 40);
    void dispose();
    void init();
    void initLevel();
    void update(double dt);
    void onResize();
    void reset();
    void bringToFront();

    double toScreenSize(AxisDirection d, double value) const;
    void placeButton(Button& b, const Profile& p, std::optional<int32_t> color = std::nullopt,
                     std::optional<double> alpha = std::nullopt);
    void createButton(Button* b, int32_t color, double alpha);
    void createButtonDisplay(Button& b, int32_t color, double alpha, double size);
    void resizeButtons();
    void resizeDPad();
    void resizeJoystick();
    void setButtonColor(Button& b, bool pressed);
    void setAttackButtonColor(bool pressed);
    static void drawStaticCross(h2d::Graphics& g, int32_t color, double size, double ratio, double alpha);
    void drawCross(h2d::Graphics& g, double size, double ratio);
    void putCustomImageOnDisplay(Button& b, InputState state, InputType type);

    void showPad(bool visible = true);
    void setDPad(bool b);
    bool set_hasActionButton(bool v);
    bool set_hasAttackButton(bool v);
    bool set_hasDdrUpButton(bool v);
    bool set_hasCancelButton(bool v);
    bool set_hasFlyButton(bool v);
    void hide();
    void saveCurrentState();
    void resetToPreviousState();

    void setInputState(std::optional<InputState> state);
    void rollbackInputState();
    void enableTouchInputs(bool v);
    void moveTo(double dx, double dy);
    rt::Ref<Vector2> getPosWithDeadZone() const;
    void shooterTouchTeleport(double dx, double dy);
    void resetButtons();
    InputType getInputTypeForButton(const Button& b) const;
    // The preset of the current state.
    InputData& preset() const;
    // A control's drawn square in the scene's pixels.
    struct Box {
        double x = 0, y = 0, w = 0, h = 0;
    };
    // The squares of the controls shown now, where the current preset puts them (so whatever the
    // order of the resizes); none while touch is off. Windows keep their frames clear of them.
    std::vector<Box> shownControls() const;

    // Presets, shared by every touch pad and the title's layout editor.
    static void loadPresets();
    static void savePresets();
    static void resetPresets();
    // The preset file of a state index, without ".sav".
    static rt::String presetFile(int index);

private:
    double alphaOf(int32_t c) const;
    void setButton(Button* b, bool v, bool& field);
    void layout(InputState s);
    void bind(Button& b, const rt::Ref<ButtonTouch>& t) { b.buttons.push_back(t); }
    void onButtonPush(Button& b, hxd::Event& e);
    void onButtonRelease(Button& b, hxd::Event& e);
    void onJoystickPush(hxd::Event& e);
    void onDPad(hxd::Event& e);
    void onShooter(hxd::Event& e);
    void makeTapZone();
    void showPicture(Button& b);
};
