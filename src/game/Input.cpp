// The on-screen touch pad: its controls, their layouts by input state, the touch handlers and the
// presets.
#include "game/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "cdb/Json.h"
#include "ent/s/Hero.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/Vector2.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/Interactive.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "hxd/Event.h"
#include "hxd/Pad.h"
#include "hxd/Res.h"
#include "hxd/RefusedWrites.h"
#include "hxd/Save.h"
#include "hxd/SceneEvents.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Class.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_REFLECT(ButtonTouch, "ButtonTouch") {
    b.field("isPressed", &ButtonTouch::isPressed);
    b.method("reset", &ButtonTouch::reset);
}
QV_REFLECT(Interactible, "Interactible") { b.field("enabled", &Interactible::enabled); }
QV_REFLECT(Button, "Button") {}
QV_REFLECT(Input, "Input") {
    b.field("deadZone", &Input::deadZone);
    b.field("useTouch", &Input::useTouch);
    b.field("pos", &Input::pos);
    b.method("rollbackInputState", &Input::rollbackInputState);
    b.method("setAttackButtonColor", &Input::setAttackButtonColor);
    b.method("showPad", &Input::showPad);
    b.method("hide", &Input::hide);
    b.method("saveCurrentState", &Input::saveCurrentState);
    b.method("resetToPreviousState", &Input::resetToPreviousState);
    b.method("initLevel", &Input::initLevel);
    b.method("set_hasFlyButton", &Input::set_hasFlyButton);
}

const char* const Input::CONFIG_PATH = "extra/inputConfig.txt";

namespace touch_pad {
namespace {

// Events from the mouse carry no finger; the pad's own "none" is both words -1.
bool hasFinger(int64_t id) { return id != ButtonTouch::NO_FINGER && id != hxd::kNoFinger; }

rt::Ref<h2d::Tile> tileOf(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
}

// The config's profiles of one state, checked whole: a missing state or control names the file
// and its indexes.
rt::Ref<rt::Array> parseConfig() {
    std::string file = Input::CONFIG_PATH;
    rt::Ref<rt::Bytes> bytes = hxd::Res::load(rt::String(file))->entry->getBytes();
    rt::Value root;
    try {
        // The view reads the bytes in place by their length and owns nothing, so `bytes` has to
        // stay alive through the parse.
        root = cdb::parseJson(std::string_view(reinterpret_cast<const char*>(bytes->data.data()), bytes->data.size()));
    } catch (const rt::Error& e) {
        // Only an error that carries text can take the file's name in front; another kind goes on
        // unchanged.
        if (!e.value().isString()) throw;
        rt::throwError(rt::Value(rt::String(file + ": ") + e.message()));
    }
    // A file holding just null skips getField and ends in the same message as one without the
    // array.
    auto datas = root.isNull() ? nullptr : rt::getField(root, rt::String("inputDatas")).as<rt::Array>();
    if (!datas) rt::throwError(rt::Value(rt::String(file + ": no \"inputDatas\" array")));
    return datas;
}

// `state` and `type` serve both as indexes into the config's arrays and as enum values, so the
// arrays must follow the order of InputState and InputType. The message grows with each step, so a
// null entry is told with the state and control reached.
rt::Ref<Profile> configProfile(const rt::Ref<rt::Array>& datas, int state, int type) {
    std::string file = Input::CONFIG_PATH;
    rt::Value entry = datas->get(state);
    std::string s = file + ": state " + std::to_string(state) + " (" +
                    rt::EnumLink<InputState>::info().ctor(state).name.utf8() + ")";
    if (entry.isNull()) rt::throwError(rt::Value(rt::String(s + " is missing")));
    auto profiles = rt::getField(entry, rt::String("profiles")).as<rt::Array>();
    if (!profiles) rt::throwError(rt::Value(rt::String(s + " has no \"profiles\" array")));
    std::string where = s + ", control " + std::to_string(type) + " (" +
                        rt::EnumLink<InputType>::info().ctor(type).name.utf8() + ")";
    rt::Value p = profiles->get(type);
    if (p.isNull()) rt::throwError(rt::Value(rt::String(where + " is missing")));
    auto profile = Profile::createFromJson(p, where);
    // The control's place in the array decides its type, whatever the entry itself says.
    profile->inputType = rt::toValue(InputType(type));
    return profile;
}

// A fresh preset of a state from the config.
rt::Ref<InputData> configPreset(const rt::Ref<rt::Array>& datas, int state) {
    // Nothing is taken from a saved preset here; loadPresets carries an earlier staticPad over
    // itself. The index must be set, as loadPresets compares it and savePresets names the file by
    // it.
    auto d = rt::create<InputData>();
    d->inputStateIndex = state;
    for (int t = 0; t < InputData::TYPES; t++) d->profiles->push(rt::Value(configProfile(datas, state, t)));
    return d;
}

// The class names handed to Save::read for a preset file: the preset, its profiles, their vectors
// and their type. A new class stored inside a preset belongs here too.
const hxd::Save::Allowed PRESET_CLASSES = {"InputData", "Profile", "Vector2", "InputType"};

}  // namespace
}  // namespace touch_pad

// ---------------------------------------------------------------------------------------------
// Objects

// Out of line, where the members' types are complete.
Interactible::Interactible() = default;
Interactible::~Interactible() = default;
Button::Button() = default;
Button::~Button() = default;
Input::Input() = default;
Input::~Input() = default;

// Takes the nodes off the scene but leaves `enabled` alone, which is what lets init give rebuilt
// controls their earlier visibility. Nulling both references makes a second call harmless.
void Interactible::remove() {
    if (display) display->remove();
    if (input) input->remove();
    display = nullptr;
    input = nullptr;
}

// Sets up the scene, the presets and the control objects without drawing any of them: displays and
// inputs are made by init. Until then the setters called below record flags only.
void Input::construct(int32_t c, int32_t pressed, int32_t b) {
    stateHasChanged = didTouchScreen = hasControllerConnected = false;
    currentState = InputState::EXPLORATION;
    hideEverything = false;
    deadZone = 0.4;
    s2d = rt::create<h2d::Scene>();
    // With no game running the scene is still made, but nothing here draws it or sends it events.
    if (Game::inst) {
        game = Game::inst.get();
        // The scene joins the view to be drawn and the event list to be touched; dispose undoes
        // both.
        if (game->view) game->view->addPass(hxd::IRef<hxd::AppScene>(s2d.get()));
        if (game->sevents) game->sevents->addScene(s2d.get());
    }
    border = b;
    color = c;
    // Must come before the first layout or resize, because preset() throws for a state without an
    // entry.
    loadPresets();
    pressedColor = pressed;
    useTouch = true;
    // These four are the touches the game reads; the Button objects below are the circles on the
    // screen. Layout binds one to the other, so one circle can drive two touches, as the attack
    // button does in EXPLORATION.
    action = rt::create<ButtonTouch>();
    attack = rt::create<ButtonTouch>();
    ddrUp = rt::create<ButtonTouch>();
    cancel = rt::create<ButtonTouch>();
    actionButton = rt::create<Button>();
    attackButton = rt::create<Button>();
    ddrUpButton = rt::create<Button>();
    cancelButton = rt::create<Button>();
    flyButton = rt::create<Button>();
    dPad = rt::create<Interactible>();
    smallPad = rt::create<Interactible>();
    isDdrMode = false;
    lastMoveX = lastMoveY = 0;
    pos = nullptr;
    ratioX = ratioY = 0;
    set_hasCancelButton(false);
    set_hasDdrUpButton(false);
    set_hasActionButton(false);
    set_hasAttackButton(true);
    // Set before setDPad, which returns early for a hidden stick and would leave the `enabled`
    // flags of cross and stick unset.
    isJoyVisible = true;
    setDPad(false);
    makeTapZone();
}

void Input::dispose() {
    // The drag handler holds a bare pointer to this object, so it is stopped before the scene
    // goes.
    if (dragging && s2d) s2d->stopDrag();
    dragging = false;
    if (game) {
        if (game->view) game->view->removePass(hxd::IRef<hxd::AppScene>(s2d.get()));
        if (game->sevents) game->sevents->removeScene(s2d.get());
    }
    game = nullptr;
    shooterHero = nullptr;  // the ended game's hero, and through it its level
    if (s2d) s2d->dispose();
}

// The top byte of the colour is its opacity: 0x80FFFFFF gives 128 / 255, about 0.5. The unsigned
// cast matters, as shifting a negative colour would bring the sign down and give a negative alpha.
double Input::alphaOf(int32_t c) const { return hideEverything ? 0.0 : double(uint32_t(c) >> 24) / 255.0; }

// Turns a percentage of the scene's width or height into scene units: 20 VERTICAL on a height of
// 1080 is 216.
double Input::toScreenSize(AxisDirection d, double value) const {
    switch (d) {
        case AxisDirection::HORIZONTAL: return s2d->width * value / 100;
        case AxisDirection::VERTICAL: return s2d->height * value / 100;
    }
    return 0;
}

// The preset of the current state, so a change of currentState changes what each placing method
// reads. The reference can dangle once loadPresets or resetPresets replaces the map; take it anew
// after those.
InputData& Input::preset() const {
    auto it = inputStateData.find(currentState);
    if (it == inputStateData.end() || !it->second) rt::throwNullAccess();
    return *it->second;
}

void Input::makeTapZone() {
    tapZone = rt::create<h2d::Interactive>(s2d->width, s2d->height, s2d);
    // Without this the full-screen zone would swallow touches meant for what lies under it.
    tapZone->propagateEvents = true;
    Input* self = this;
    // Only leaves a note; update acts on it, and only while touch is off.
    tapZone->onClick = [self](rt::Ref<hxd::Event>) { self->didTouchScreen = true; };
}

// ---------------------------------------------------------------------------------------------
// Drawing and geometry

void Input::init() {
    // Nothing is made while touch is off, which is why setButton, showPad and the resize methods
    // test displays and inputs for null.
    if (!useTouch) return;
    using hxd::EventKind;
    Input* self = this;
    const double a = alphaOf(color);
    const double W = s2d->width, H = s2d->height;

    // Made first, so that the controls added to the scene after it lie above it and get their
    // touches first.
    shooterTouch = rt::create<h2d::Interactive>(W, H, s2d);
    shooterTouch->set_visible(currentState == InputState::SHOOTER);
    shooterTouch->propagateEvents = true;
    auto shooter = [self](rt::Ref<hxd::Event> e) { self->onShooter(*e); };
    shooterTouch->onPush = shooter;
    shooterTouch->onMove = shooter;
    shooterTouch->onRelease = shooter;

    dPad->display = rt::create<h2d::Graphics>(s2d);
    dPad->display->blendMode = h2d::BlendMode::Alpha;
    dPad->display->set_visible(false);
    // Starts with no size; resizeDPad below gives it the size and offset of the preset.
    dPad->input = rt::create<h2d::Interactive>(0, 0, dPad->display);
    dPad->input->set_visible(false);
    auto cross = [self](rt::Ref<hxd::Event> e) { self->onDPad(*e); };
    dPad->input->onPush = cross;
    dPad->input->onMove = cross;
    dPad->input->onRelease = cross;
    dPad->enabled = false;
    resizeDPad();

    const double padSize = toScreenSize(AxisDirection::VERTICAL, DEFAULT_PAD_SIZE);
    pad = rt::create<h2d::Graphics>(s2d);
    pad->blendMode = h2d::BlendMode::Alpha;
    // Half strength is the stick at rest: onJoystickPush raises it to 1 and the release brings it
    // back.
    pad->alpha = hideEverything ? 0 : 0.5;
    pad->beginFill(color, a);
    pad->drawCircle(0, 0, padSize / 2);
    pad->endFill();
    // The circle's centre stands one pad diameter plus the border from the left and bottom edges.
    // resizeJoystick moves it if the preset has a static pad.
    pad->setPos(padSize + border, H - (padSize + border));
    pad->set_visible(false);

    // A child of the pad, so the knob moves and fades with it, and moveTo can place it by its
    // offset from the pad's centre.
    smallPad->display = rt::create<h2d::Graphics>(pad);
    smallPad->display->set_visible(false);
    smallPad->display->blendMode = h2d::BlendMode::Alpha;
    smallPad->display->beginFill(color, a);
    smallPad->display->drawCircle(0, 0, toScreenSize(AxisDirection::VERTICAL, DEFAULT_SMALLPAD_SIZE) / 2);
    smallPad->display->endFill();
    // Starts in the scene rather than in the pad; resizeJoystick hangs it where the preset's kind
    // of stick needs it.
    smallPad->input = rt::create<h2d::Interactive>(0, 0, s2d);
    smallPad->input->set_visible(false);
    smallPad->input->onPush = [self](rt::Ref<hxd::Event> e) { self->onJoystickPush(*e); };
    smallPad->enabled = false;
    resizeJoystick();

    for (Button* b : {actionButton.get(), attackButton.get(), ddrUpButton.get(), cancelButton.get()})
        createButton(b, color, a);

    // The fly button is a picture, which a colour's alpha cannot hide, so with hideEverything it
    // is not made at all. The code that shows or places it tests for the missing display.
    if (!hideEverything) {
        auto tile = touch_pad::tileOf("ui/wing_button.png");
        // One and a half times its size, cut to whole units: a side of 65 becomes 97.
        tile->scaleToSize(int(tile->width * 1.5), int(tile->height * 1.5));
        createButton(flyButton.get(), color, 0);
        flyButton->input->width = tile->width;
        flyButton->input->height = tile->height;
        // Centres the touch area on the display's origin; the bitmap, being its child, then covers
        // exactly that area.
        flyButton->input->setPos(-tile->width / 2.0, -tile->height / 2.0);
        rt::create<h2d::Bitmap>(tile, flyButton->input);
    }
    // The four buttons were made with size 0 and get their real circle and touch area here, once
    // display and input both exist.
    resizeButtons();
    // Setting each flag to the value it already has looks idle, but it applies the remembered
    // visibility to the new displays.
    set_hasActionButton(actionButton->enabled);
    set_hasAttackButton(attackButton->enabled);
    set_hasDdrUpButton(ddrUpButton->enabled);
    set_hasCancelButton(cancelButton->enabled);
    set_hasFlyButton(flyButton->enabled);
    // Cross and stick were both left hidden above; this shows the one in use. If isJoyVisible is
    // false, setDPad returns early and both stay hidden.
    setDPad(isDpad);
    // The pictures of the state's layout come back with the new displays.
    for (Button* b : {actionButton.get(), attackButton.get(), ddrUpButton.get(), cancelButton.get()}) showPicture(*b);
}

// Redraws into the existing display when there is one, so its position, touch area and picture
// stay attached. `size` is a diameter, and the circle is drawn around the origin so that setPos
// places its centre.
void Input::createButtonDisplay(Button& b, int32_t c, double alpha, double size) {
    if (!b.display) {
        b.display = rt::create<h2d::Graphics>(s2d);
        b.display->blendMode = h2d::BlendMode::Alpha;
    }
    b.display->clear();
    b.display->beginFill(c, alpha);
    b.display->drawCircle(0, 0, size / 2);
    b.display->endFill();
}

void Input::createButton(Button* b, int32_t c, double alpha) {
    if (!b) return;
    createButtonDisplay(*b, c, alpha, 0);
    // Being a child of the display, the touch area moves and hides with it. The handlers below
    // keep a bare Button pointer, which holds because reset and init reuse the Button objects and
    // replace only their nodes.
    b->input = rt::create<h2d::Interactive>(0, 0, b->display);
    Input* self = this;
    b->input->onPush = [self, b](rt::Ref<hxd::Event> e) { self->onButtonPush(*b, *e); };
    b->input->onRelease = [self, b](rt::Ref<hxd::Event> e) { self->onButtonRelease(*b, *e); };
}

// Draws a button by its profile, whose figures are percentages. On a 1920 by 1080 scene, position
// (80, 80) with diameter 20 gives a circle 216 across, centred at x = 1536 + (384 - 216) / 2 =
// 1620 and y = 864. A colour or alpha passed in takes the place of the pad's own.
void Input::placeButton(Button& b, const Profile& p, std::optional<int32_t> c, std::optional<double> alpha) {
    using enum AxisDirection;
    const int32_t col = c.value_or(color);
    const double D = p.diameter;
    createButtonDisplay(b, col, alpha.value_or(alphaOf(col)), toScreenSize(VERTICAL, D));
    b.display->setPos(toScreenSize(HORIZONTAL, p.position->x) + (toScreenSize(HORIZONTAL, D) - toScreenSize(VERTICAL, D)) / 2,
                      toScreenSize(VERTICAL, p.position->y));
    if (b.input) {
        // The margin multiplies the circle's diameter: a diameter of 216 with a margin of 1.5
        // gives a touch area 324 wide, starting 162 left of the centre.
        b.input->width = toScreenSize(VERTICAL, D) * p.inputMargin->x;
        b.input->height = toScreenSize(VERTICAL, D) * p.inputMargin->y;
        b.input->setPos(-b.input->width / 2, -b.input->height / 2);
    }
}

// Compares by identity, not by content. Whatever is none of the four, the fly button included,
// comes out as DPAD_INPUT, so setButtonColor turns the fly button away before asking.
InputType Input::getInputTypeForButton(const Button& b) const {
    if (&b == attackButton.get()) return InputType::ATTACK_BUTTON;
    if (&b == actionButton.get()) return InputType::ACTION_BUTTON;
    if (&b == ddrUpButton.get()) return InputType::DDRUP_BUTTON;
    if (&b == cancelButton.get()) return InputType::CANCEL_BUTTON;
    return InputType::DPAD_INPUT;
}

// Works the boxes out from the preset and the visibility flags instead of reading the displays, so
// the formulas must change together with placeButton, resizeDPad and resizeJoystick.
std::vector<Input::Box> Input::shownControls() const {
    using enum AxisDirection;
    std::vector<Box> out;
    if (!useTouch || hideEverything) return out;
    InputData& d = preset();
    // A control's circle of diameter D percent of the height, centred in its square of D percent
    // of the width (as placeButton puts it).
    auto square = [&](InputType t, double diameter) {
        const Profile& p = *d.profile(t);
        // The size comes from the argument, while the position below uses the profile's own
        // diameter. They differ for a static stick, which is drawn at DEFAULT_PAD_SIZE but placed
        // by its profile.
        double size = toScreenSize(VERTICAL, diameter);
        double cx = toScreenSize(HORIZONTAL, p.position->x) + (toScreenSize(HORIZONTAL, p.diameter) - toScreenSize(VERTICAL, p.diameter)) / 2;
        double cy = toScreenSize(VERTICAL, p.position->y);
        // From the centre to the top left corner: a centre of (1620, 864) and a size of 216 give a
        // box at (1512, 756).
        out.push_back({cx - size / 2, cy - size / 2, size, size});
    };
    const std::pair<bool, InputType> buttons[] = {{hasActionButton, InputType::ACTION_BUTTON},
                                                  {hasAttackButton, InputType::ATTACK_BUTTON},
                                                  {hasDdrUpButton, InputType::DDRUP_BUTTON},
                                                  {hasCancelButton, InputType::CANCEL_BUTTON}};
    for (auto& b : buttons)
        if (b.first) square(b.second, d.profile(b.second)->diameter);
    if (isJoyVisible && isDpad) {
        square(InputType::DPAD_INPUT, d.profile(InputType::DPAD_INPUT)->diameter);
    } else if (isJoyVisible && d.staticPad) {
        square(InputType::SMALLPAD_INPUT, DEFAULT_PAD_SIZE);
    } else if (isJoyVisible) {
        // A floating stick waits at its corner until a finger lands.
        double size = toScreenSize(VERTICAL, DEFAULT_PAD_SIZE);
        // The corner init gives the pad, as a box: with a size of 300, a border of 10 and a height
        // of 1080 it starts at (160, 620), so its centre is (310, 770).
        out.push_back({size / 2 + border, s2d->height - size * 1.5 - border, size, size});
    }
    // The fly button has no profile, so its box is read from the live display and input.
    if (hasFlyButton && flyButton->display && flyButton->input) {
        auto& f = *flyButton;
        out.push_back({f.display->x - f.input->width / 2, f.display->y - f.input->height / 2, f.input->width, f.input->height});
    }
    return out;
}

void Input::setButtonColor(Button& b, bool pressed) {
    // The fly button has no profile to be redrawn by, and no circle colour to change.
    if (&b == flyButton.get()) return;
    int32_t c = pressed ? pressedColor : color;
    placeButton(b, *preset().profile(getInputTypeForButton(b)), c, alphaOf(c));
}

void Input::setAttackButtonColor(bool pressed) { setButtonColor(*attackButton, pressed); }

void Input::resizeButtons() {
    // Keeps the picture 20 units from the top and right edges: 96 wide on a scene of 1920, its
    // centre is at x = 1852.
    if (flyButton->display && flyButton->input)
        flyButton->display->setPos(s2d->width - flyButton->input->width / 2 - 20, flyButton->input->height / 2 + 20);
    InputData& d = preset();
    // The order must match the InputType values 0 to 3, since the index picks the profile.
    const Button* order[] = {actionButton.get(), attackButton.get(), ddrUpButton.get(), cancelButton.get()};
    for (int i = 0; i < 4; i++)
        if (order[i]->display) placeButton(*const_cast<Button*>(order[i]), *d.profile(InputType(i)));
}

void Input::resizeDPad() {
    using enum AxisDirection;
    if (!dPad->display) return;
    const Profile& p = *preset().profile(InputType::DPAD_INPUT);
    const double D = p.diameter;
    // The cross takes half its length and the share of that which is half an arm's width: a
    // diameter of 20 on a height of 1080 gives arms 108 long and 64.8 wide.
    drawStaticCross(*dPad->display, color, toScreenSize(VERTICAL, D / 2), 0.3, alphaOf(color));
    dPad->display->setPos(toScreenSize(HORIZONTAL, p.position->x) + (toScreenSize(HORIZONTAL, D) - toScreenSize(VERTICAL, D)) / 2,
                          toScreenSize(VERTICAL, p.position->y));
    if (dPad->input) {
        dPad->input->width = toScreenSize(VERTICAL, D) * p.inputMargin->x;
        dPad->input->height = toScreenSize(VERTICAL, D) * p.inputMargin->y;
        dPad->input->setPos(-dPad->input->width / 2, -dPad->input->height / 2);
    }
}

void Input::resizeJoystick() {
    using enum AxisDirection;
    if (!pad || !smallPad->input) return;
    InputData& d = preset();
    const Profile& p = *d.profile(InputType::SMALLPAD_INPUT);
    const double D = p.diameter;
    auto& in = smallPad->input;
    // A static stick is touched on the pad itself, so its area hangs in the pad and moves with it.
    // A floating one is touched in a zone of the scene, which has to stay put while the pad jumps
    // to the finger.
    if (d.staticPad) {
        pad->addChild(in);
        in->width = toScreenSize(VERTICAL, D) * p.inputMargin->x;
        in->height = toScreenSize(VERTICAL, D) * p.inputMargin->y;
        pad->setPos(toScreenSize(HORIZONTAL, p.position->x) + (toScreenSize(HORIZONTAL, D) - toScreenSize(VERTICAL, D)) / 2,
                    toScreenSize(VERTICAL, p.position->y));
        in->setPos(-in->width / 2, -in->height / 2);
    } else {
        s2d->addChild(in);
        // The zone is the left third of the lower half: on 1920 by 1080, about 634 by 540 starting
        // at (0, 540).
        in->setPos(0, toScreenSize(VERTICAL, 50));
        in->width = toScreenSize(HORIZONTAL, 33);
        in->height = toScreenSize(VERTICAL, 50);
    }
}

// Runs after a change of size and also at the end of setInputState, where it moves the controls to
// the new state's preset.
void Input::onResize() {
    // The full-screen zones follow the scene (they are sized once when made).
    for (auto* z : {tapZone.get(), shooterTouch.get()})
        if (z) z->width = s2d->width, z->height = s2d->height;
    // Comes after the zones: with touch off the tap zone still has to cover the whole scene, as a
    // tap is what brings the pad back.
    if (!useTouch) return;
    resizeButtons();
    resizeJoystick();
    resizeDPad();
}

void Input::drawStaticCross(h2d::Graphics& g, int32_t c, double size, double ratio, double alpha) {
    g.clear();
    g.beginFill(c, alpha);
    const double w = size * ratio;
    // Twelve corners, with the first repeated to close the outline. With size 100 and ratio 0.3
    // the top arm runs from x = -30 to 30 and meets the side arms at (30, 30).
    const double pts[][2] = {{-w, size}, {w, size},   {w, w},     {size, w},   {size, -w}, {w, -w},  {w, -size},
                             {-w, -size}, {-w, -w}, {-size, -w}, {-size, w}, {-w, w},    {-w, size}};
    for (auto& p : pts) g.lineTo(p[0], p[1]);
    g.endFill();
}

void Input::drawCross(h2d::Graphics& g, double size, double ratio) { drawStaticCross(g, color, size, ratio, alphaOf(color)); }

// Picks the picture by state and control together, as one control means different things in
// different states.
void Input::putCustomImageOnDisplay(Button& b, InputState state, InputType type) {
    using S = InputState;
    using T = InputType;
    rt::Ref<h2d::Tile> tile;
    if ((state == S::EXPLORATION || state == S::MINIGAME) && type == T::ATTACK_BUTTON)
        tile = touch_pad::tileOf("ui/buttonAction.png");
    else if (state == S::PLATFORM && type == T::ACTION_BUTTON)
        tile = touch_pad::tileOf("ui/buttonJump.png");
    else if (state == S::PLATFORM && type == T::ATTACK_BUTTON)
        tile = touch_pad::tileOf("ui/buttonAttack.png");
    else if (state == S::GUITARHERO && int(type) <= int(T::CANCEL_BUTTON)) {
        // Indexed by the InputType value; the test above keeps it within the four buttons.
        // CANCEL_BUTTON, value 3, takes the cell that starts at 0 + 64.
        static const int cellX[] = {128, 192, 0, 64};  // action, attack, up lane, cancel
        tile = touch_pad::tileOf("ui/ddrDirectionsTiles.png")->sub(cellX[int(type)], 0, 64, 64);
    } else if (state == S::STREETFIGHTER && type == T::ACTION_BUTTON)
        tile = touch_pad::tileOf("ui/buttonFoot.png");
    else if (state == S::STREETFIGHTER && type == T::ATTACK_BUTTON)
        tile = touch_pad::tileOf("ui/buttonFist.png");
    else if (state == S::SHOOTER && type == T::ATTACK_BUTTON)
        tile = touch_pad::tileOf("ui/buttonBullet.png");
    // A pair without a picture leaves the button with the one it has.
    if (!tile) return;
    // One picture per button: a new state's picture replaces the last one instead of piling up.
    b.picture = tile;
    showPicture(b);
}

// `picture` is what the button should show and outlives reset; `pictureBitmap` is its node in the
// current display. Keeping them apart lets init show the pictures again without a new layout.
void Input::showPicture(Button& b) {
    if (b.pictureBitmap) b.pictureBitmap->remove();
    b.pictureBitmap = nullptr;
    if (!b.picture || !b.display) return;
    auto bmp = rt::create<h2d::Bitmap>(b.picture, b.display);
    bmp->scaleX = bmp->scaleY = 2;
    // Centres the doubled picture on the button: a tile of 64 is shown 128 wide and starts at -64.
    bmp->setPos(-b.picture->width * bmp->scaleX / 2, -b.picture->height * bmp->scaleY / 2);
    b.pictureBitmap = bmp;
}

// ---------------------------------------------------------------------------------------------
// Visibility

void Input::setButton(Button* b, bool v, bool& field) {
    // The three must change together: `enabled` survives a rebuild, the display shows it now, and
    // the field is what saveCurrentState and shownControls read.
    b->enabled = v;
    if (b->display) b->display->set_visible(v);
    field = v;
}

bool Input::set_hasActionButton(bool v) { return setButton(actionButton.get(), v, hasActionButton), v; }
bool Input::set_hasAttackButton(bool v) { return setButton(attackButton.get(), v, hasAttackButton), v; }
bool Input::set_hasDdrUpButton(bool v) { return setButton(ddrUpButton.get(), v, hasDdrUpButton), v; }
bool Input::set_hasCancelButton(bool v) { return setButton(cancelButton.get(), v, hasCancelButton), v; }
bool Input::set_hasFlyButton(bool v) { return setButton(flyButton.get(), v, hasFlyButton), v; }

// At most one of the two direction controls is on: the cross when isDpad is set, else the stick,
// and neither when `v` is false.
void Input::showPad(bool v) {
    isJoyVisible = v;
    if (pad) pad->set_visible(v && !isDpad);
    smallPad->enabled = v && !isDpad;
    if (smallPad->input) smallPad->input->set_visible(v && !isDpad);
    dPad->enabled = v && isDpad;
    if (dPad->input) dPad->input->set_visible(v && isDpad);
    if (dPad->display) dPad->display->set_visible(v && isDpad);
}

void Input::setDPad(bool b) {
    // Recorded even while the controls are hidden, so that a later showPad(true) brings up the
    // right one.
    isDpad = b;
    if (!isJoyVisible) return;
    if (dPad->display) dPad->display->set_visible(b);
    if (dPad->input) dPad->input->set_visible(b);
    if (pad) pad->set_visible(!b);
    if (smallPad->input) smallPad->input->set_visible(!b);
    dPad->enabled = b;
    smallPad->enabled = !b;
}

void Input::saveCurrentState() {
    wasJoyVisible = isJoyVisible;
    hadCancelButton = hasCancelButton;
    hadActionButton = hasActionButton;
    hadAttackButton = hasAttackButton;
    hadDdrUpButton = hasDdrUpButton;
}

// Pairs with resetToPreviousState. The flags are saved before anything is turned off, or there
// would be only hidden controls to restore.
void Input::hide() {
    stateHasChanged = false;
    saveCurrentState();
    set_hasFlyButton(false);
    showPad(false);
    set_hasCancelButton(false);
    set_hasActionButton(false);
    set_hasAttackButton(false);
    set_hasDdrUpButton(false);
}

void Input::resetToPreviousState() {
    // A state set since hide has laid out its own controls, and the saved flags would overwrite
    // them with those of the state before.
    if (stateHasChanged) return;
    set_hasCancelButton(hadCancelButton);
    set_hasActionButton(hadActionButton);
    set_hasAttackButton(hadAttackButton);
    set_hasDdrUpButton(hadDdrUpButton);
    showPad(wasJoyVisible);
}

// Clears the scene so that init or makeTapZone can fill it again; init adds new nodes without
// removing old ones, so it must be run after this. The flags, the bound touches and the buttons'
// pictures stay.
void Input::reset() {
    if (dragging && s2d) s2d->stopDrag();
    dragging = false;
    dPad->remove();
    smallPad->remove();
    for (Button* b : {actionButton.get(), attackButton.get(), ddrUpButton.get(), cancelButton.get(), flyButton.get()}) {
        b->remove();
        b->pictureBitmap = nullptr;
    }
    s2d->removeChildren();
    // These nodes left the scene with removeChildren; the null tells onResize, showPad and layout
    // that there is nothing to change.
    pad = nullptr;
    shooterTouch = nullptr;
    tapZone = nullptr;
}

void Input::bringToFront() {
    if (!game || !game->view) return;
    hxd::IRef<hxd::AppScene> me(s2d.get());
    // Adding the pass again puts it last, over those already in the view.
    game->view->removePass(me);
    game->view->addPass(me);
}

// ---------------------------------------------------------------------------------------------
// Input states

void Input::resetButtons() {
    for (Button* b : {actionButton.get(), attackButton.get(), ddrUpButton.get(), cancelButton.get(), flyButton.get()}) {
        // Each touch is let go before its binding is dropped, or a finger held during the change
        // would leave it pressed with no button to release it. The touch objects themselves live
        // on in the Input.
        for (auto& t : b->buttons) t->reset();
        b->buttons.clear();
    }
}

void Input::setInputState(std::optional<InputState> state) {
    using S = InputState;
    if (!state) return;
    // ENDING holds the pad: a level start or a rollback cannot bring controls back until
    // STOP_ENDING is asked for.
    if (currentState == S::ENDING && *state != S::STOP_ENDING) return;
    stateHasChanged = true;
    // Works out where a rollback will lead, so that a menu leaves no trace. From PLATFORM to
    // EXPLORATION, previousState is PLATFORM. Opening MENU keeps PLATFORM in previousMenuState and
    // makes previousState EXPLORATION. Rolling back returns to EXPLORATION with previousState
    // PLATFORM again.
    std::optional<S> q = currentState;
    if (*q == S::MENU)
        q = previousMenuState;
    else if (*state == S::MENU)
        previousMenuState = previousState;
    // Set before the layout and onResize, since preset() looks up the current state.
    currentState = *state;
    previousState = q;
    // Empties the binding lists before layout fills them, so a button does not keep the touches of
    // the last state.
    resetButtons();
    // Only the SHOOTER layout sets it again, so other states hold no hero.
    shooterHero = nullptr;
    // STOP_ENDING is a passage, not a place to stay: it is already the current state when the
    // inner call runs, so the ENDING test lets that through and the pad ends in EXPLORATION.
    if (*state == S::STOP_ENDING)
        setInputState(S::EXPLORATION);
    else
        layout(*state);
    onResize();
    bringToFront();
}

void Input::rollbackInputState() {
    // Goes back one step, not through a history: outside menus the state just left becomes the
    // previous one, so two rollbacks in a row return to the start. The argument is a copy, so
    // changing previousState inside does no harm.
    if (previousState) setInputState(previousState);
}

// Gives a state its controls in three steps: which ones are visible, which touches each button
// drives, and its picture. It relies on setInputState having cleared the bindings, and leaves
// placing to onResize.
void Input::layout(InputState s) {
    using S = InputState;
    using T = InputType;
    if (shooterTouch) shooterTouch->set_visible(s == S::SHOOTER);
    auto buttons = [&](bool act, bool atk, bool up, bool can) {
        set_hasActionButton(act);
        set_hasAttackButton(atk);
        set_hasDdrUpButton(up);
        set_hasCancelButton(can);
    };
    auto stick = [&] {
        // showPad comes first here and in `cross`, because setDPad changes nothing on the screen
        // while isJoyVisible is false.
        showPad(true);
        setDPad(false);
    };
    auto cross = [&] {
        showPad(true);
        setDPad(true);
    };
    switch (s) {
        case S::MENU:
        case S::FULLTOUCH:
        case S::ENDING:
        case S::STOP_ENDING:
            showPad(false);
            buttons(false, false, false, false);
            break;
        case S::EXPLORATION:
            stick();
            buttons(false, true, false, false);
            // One button stands for both touches, so game code that waits for either one hears it.
            bind(*attackButton, attack);
            bind(*attackButton, action);
            bind(*flyButton, attack);
            putCustomImageOnDisplay(*attackButton, s, T::ATTACK_BUTTON);
            break;
        case S::PLATFORM:
        case S::STREETFIGHTER:
            stick();
            buttons(true, true, false, false);
            bind(*attackButton, attack);
            bind(*actionButton, action);
            putCustomImageOnDisplay(*attackButton, s, T::ATTACK_BUTTON);
            putCustomImageOnDisplay(*actionButton, s, T::ACTION_BUTTON);
            break;
        case S::GUITARHERO: {
            // The settings or their sub-record can be absent; the choice then falls to the four
            // lane buttons.
            rt::Value opts = GameProps::Props ? GameProps::Props->get(rt::String("gameplayOptions")) : rt::Value();
            bool dpadOnly = !opts.isNull() && rt::getField(opts, rt::String("ddrDpadOnly")).isTrue();
            if (dpadOnly) {
                cross();
                buttons(false, false, false, false);
                break;
            }
            showPad(false);
            // With the controls hidden this only records the stick as the choice for the next
            // showPad(true).
            setDPad(false);
            buttons(true, true, true, true);
            bind(*attackButton, attack);
            bind(*actionButton, action);
            bind(*cancelButton, cancel);
            bind(*ddrUpButton, ddrUp);
            putCustomImageOnDisplay(*actionButton, s, T::ACTION_BUTTON);
            putCustomImageOnDisplay(*attackButton, s, T::ATTACK_BUTTON);
            putCustomImageOnDisplay(*ddrUpButton, s, T::DDRUP_BUTTON);
            putCustomImageOnDisplay(*cancelButton, s, T::CANCEL_BUTTON);
            break;
        }
        case S::MINIGAME:
            cross();
            buttons(false, true, false, false);
            bind(*attackButton, attack);
            bind(*attackButton, action);
            putCustomImageOnDisplay(*attackButton, s, T::ATTACK_BUTTON);
            break;
        case S::SHOOTER:
            showPad(false);
            setDPad(false);
            buttons(false, true, false, false);
            bind(*attackButton, attack);
            bind(*attackButton, action);
            putCustomImageOnDisplay(*attackButton, s, T::ATTACK_BUTTON);
            if (game && game->hero) {
                // A hero of another class casts to null, and shooterTouchTeleport then does
                // nothing.
                shooterHero = rt::Ref<ent::s::Hero>(dynamic_cast<ent::s::Hero*>(game->hero.get()));
                if (shooterHero && game->level) {
                    ratioX = game->level->width / double(s2d->width);
                    ratioY = (shooterHero->cymin + shooterHero->cymax) / double(s2d->height);
                }
            }
            break;
    }
}

// Picks the state by the first test that fits, so their order counts: mode 1 gives PLATFORM except
// in SFinalBoss, and the two named levels give it in whatever mode. Mode 3 gives SHOOTER only if
// the setting allows it; the rest is EXPLORATION.
void Input::initLevel() {
    using S = InputState;
    if (!game || !game->level) return;
    rt::String id = game->level->id();
    if (game->mode == 1 && !(id == rt::String("SFinalBoss"))) return setInputState(S::PLATFORM);
    if (id == rt::String("PirateHideout") || id == rt::String("RebossDD")) return setInputState(S::PLATFORM);
    rt::Value opts = GameProps::Props ? GameProps::Props->get(rt::String("gameplayOptions")) : rt::Value();
    if (game->mode == 3 && !opts.isNull() && rt::getField(opts, rt::String("shooterIsTouch")).isTrue())
        return setInputState(S::SHOOTER);
    // Needs both the world map and the item. The EXPLORATION layout below binds the button but
    // does not touch this flag.
    set_hasFlyButton(id == rt::String("WorldMap") && game->logic && game->logic->hasItem(rt::String("Wing")));
    setInputState(S::EXPLORATION);
}

// ---------------------------------------------------------------------------------------------
// Touches

void Input::onButtonPush(Button& b, hxd::Event& e) {
    // Each bound touch gets the finger's id, which the release is later compared with.
    for (auto& t : b.buttons) t->pressed(e.fingerId);
    setButtonColor(b, true);
}

void Input::onButtonRelease(Button& b, hxd::Event& e) {
    for (auto& t : b.buttons) {
        // Lifting a finger that does not hold this touch must not let it go, nor take the pressed
        // colour off.
        if (!t->isReleased(e.fingerId)) continue;
        t->reset();
        setButtonColor(b, false);
    }
}

// Starts a drag on the whole scene, so the finger can leave the stick's area and still steer until
// it is lifted.
void Input::onJoystickPush(hxd::Event& e) {
    if (!pad || !pad->visible || !smallPad->enabled) return;
    smallPad->display->set_visible(true);
    if (!preset().staticPad) {
        double r = toScreenSize(AxisDirection::VERTICAL, DEFAULT_PAD_SIZE) / 2;
        // Adding the area's own position gives scene coordinates, which works because a floating
        // stick's area is a direct child of the scene.
        double x = e.relX + smallPad->input->x, y = e.relY + smallPad->input->y;
        // Keeps the circle inside the left and bottom edges: with a radius of 100 and a height of
        // 1080, a finger at (40, 1050) puts the pad at (100, 980).
        pad->setPos(std::max(x, r), std::min(y, s2d->height - r));
    }
    pad->alpha = hideEverything ? 0 : 1;
    // Copied, since the handler runs long after this event is over.
    const int64_t finger = e.fingerId;
    Input* self = this;
    dragging = true;
    s2d->startDrag([self, finger](rt::Ref<hxd::Event> ev) {
        // A second finger, on a button for instance, must neither steer nor end the drag.
        if (ev->fingerId != finger) return;
        if (ev->kind == hxd::EventKind::ERelease) {
            // Null means no direction at all, unlike a vector of zeros, which is a finger resting
            // at the centre.
            self->pos = nullptr;
            self->dragging = false;
            self->s2d->stopDrag();
            if (self->pad) self->pad->alpha = self->hideEverything ? 0 : 0.5;
            if (self->smallPad->display) self->smallPad->display->set_visible(false);
        } else if (ev->kind == hxd::EventKind::EMove || ev->kind == hxd::EventKind::EPush) {
            if (self->pad) self->moveTo(ev->relX - self->pad->x, ev->relY - self->pad->y);
        }
    });
}

void Input::onDPad(hxd::Event& e) {
    using hxd::EventKind;
    if (e.kind == EventKind::EPush || e.kind == EventKind::EMove) {
        if (!dPad->enabled || !touch_pad::hasFinger(e.fingerId)) return;
        if (e.kind == EventKind::EPush) {
            // A push repeated by the finger already on the cross is ignored, while one by another
            // finger takes the cross over.
            if (e.fingerId == dPadFinger) return;
            dPadFinger = e.fingerId;
        } else if (e.fingerId != dPadFinger) {
            return;
        }
        // Event positions count from the area's corner; taking off half its size gives the offset
        // from the centre. In an area 216 wide, 200 becomes 92.
        moveTo(e.relX - dPad->input->width / 2, e.relY - dPad->input->height / 2);
    } else if (e.kind == EventKind::ERelease && touch_pad::hasFinger(e.fingerId) && e.fingerId == dPadFinger) {
        dPadFinger = ButtonTouch::NO_FINGER;
        // Released: no direction, so that keys and the pad are read again.
        pos = nullptr;
    }
}

// Turns an offset from the control's centre into `pos`, with each axis from -1 to 1 and y growing
// downwards. The cross gives one of four directions, the stick a direction with a strength.
void Input::moveTo(double dx, double dy) {
    const double len = std::sqrt(dx * dx + dy * dy);
    double x = 0, y = 0;
    if (dPad->enabled) {
        // The diagonal sectors keep the previous direction.
        if (std::abs(dx / len) > 0.5 && std::abs(dy / len) > 0.5) return;
        // An offset of (80, 60) was turned away above as 0.8 and 0.6, while (90, 30) passes and
        // gives x = 1. At the exact centre the divisions give NaN, which fails the test above, and
        // both axes stay 0.
        if (std::abs(dy) < std::abs(dx))
            x = dx > 0 ? 1 : -1;
        else if (std::abs(dy) > std::abs(dx))
            y = dy > 0 ? 1 : -1;
    } else {
        // The pad's radius and 3 units more. With r = 100, an offset of (50, 0) gives a strength
        // of 0.5; one of (120, 160), 200 long, holds the knob at (60, 80) and gives (0.6, 0.8).
        const double r = toScreenSize(AxisDirection::VERTICAL, DEFAULT_PAD_SIZE) / 2 + 3;
        double kx = dx, ky = dy;
        if (len > r) {
            kx = r * dx / len, ky = r * dy / len;
            x = dx / len, y = dy / len;
        } else {
            x = dx / r, y = dy / r;
        }
        if (smallPad->display) smallPad->display->setPos(kx, ky);
    }
    pos = rt::create<Vector2>(x, y);
}

rt::Ref<Vector2> Input::getPosWithDeadZone() const {
    if (!pos) return nullptr;
    // Each axis is cut on its own, and a value equal to the dead zone is cut too: with 0.4, (0.9,
    // 0.3) becomes (0.9, 0). `pos` keeps its full value.
    return rt::create<Vector2>(std::abs(pos->x) > deadZone ? pos->x : 0, std::abs(pos->y) > deadZone ? pos->y : 0);
}

void Input::onShooter(hxd::Event& e) {
    using hxd::EventKind;
    if (!touch_pad::hasFinger(e.fingerId)) return;
    if (e.kind == EventKind::EPush) {
        if (e.fingerId == shooterFinger) return;
        shooterFinger = e.fingerId;
        // Movement is measured from where the finger lands, so the hero does not jump to it.
        lastMoveX = e.relX, lastMoveY = e.relY;
    } else if (e.fingerId != shooterFinger) {
        return;
    } else if (e.kind == EventKind::EMove) {
        shooterTouchTeleport(e.relX - lastMoveX, e.relY - lastMoveY);
        lastMoveX = e.relX, lastMoveY = e.relY;
    } else if (e.kind == EventKind::ERelease) {
        shooterFinger = ButtonTouch::NO_FINGER;
        // Adds the last stretch between the final move event and the release.
        shooterTouchTeleport(e.relX - lastMoveX, e.relY - lastMoveY);
        lastMoveX = lastMoveY = 0;
    }
}

void Input::shooterTouchTeleport(double dx, double dy) {
    if (!shooterHero || !shooterHero->sprite) return;
    auto& h = *shooterHero;
    // A swipe over the full width moves the hero by 4 * cx and one over the full height by cymin +
    // cymax. With cx = 10, half the width moves it by 20.
    h.teleport(h.sprite->x + 4 * h.cx * dx / s2d->width, h.sprite->y + (h.cymin + h.cymax) * dy / s2d->height);
}

void Input::update(double) {
    const int n = hxd::Pad::controllerCount();
    hasControllerConnected = n > 0;
    Keys* keys = game ? game->keys.get() : nullptr;
    // Without a controller, a tap noted by the tap zone brings the pad back.
    if (n == 0 && didTouchScreen && !useTouch) {
        didTouchScreen = false;
        // Left set, it would turn touch off again on the next update.
        if (keys) keys->useKeyboard = false;
        reset();
        // Set before init, which makes nothing while it is false.
        useTouch = true;
        init();
    } else if ((n > 0 || (keys && keys->useKeyboard)) && useTouch) {
        if (keys) keys->useKeyboard = false;
        // A tap noted while the pad was in use is dropped, or the next update could bring the pad
        // straight back.
        didTouchScreen = false;
        enableTouchInputs(false);
    }
}

void Input::enableTouchInputs(bool v) {
    // Both branches need an empty scene, as neither init nor makeTapZone removes what is there.
    reset();
    useTouch = v;
    if (v)
        init();
    else
        makeTapZone();
}

// ---------------------------------------------------------------------------------------------
// Presets

rt::String Input::presetFile(int index) {
    // The state's number ends the name: 2 gives "InputData2" after the save prefix.
    return State::PREFIX_SAVE_PATH + rt::String("InputData") + rt::String(std::to_string(index).c_str());
}

void Input::loadPresets() {
    using namespace touch_pad;
    // Built whole before it replaces the presets in use, so a failure leaves those.
    std::map<InputState, rt::Ref<InputData>> presets;
    // Parsed at most once, and only when some preset has to be rebuilt; with sound preset files
    // the config is not even opened.
    rt::Ref<rt::Array> config;
    for (int i = 0; i < InputData::STATES; i++) {
        rt::String file = presetFile(i);
        hxd::Save::Read r = hxd::Save::read(file, false, PRESET_CLASSES);
        rt::Ref<InputData> d = r.found == hxd::Save::Found::Value ? r.value.as<InputData>() : nullptr;
        // A file whose value is no preset is kept aside before the rebuilt one replaces it.
        if (r.found == hxd::Save::Found::Value && !d)
            hxd::Save::setAside(hxd::Save::savePath(file).utf8(), "not a touch pad preset");
        // Another state's preset, or one short of its six controls, is rebuilt from the config
        // alone: kept profiles would place the controls where that other state wants them.
        if (!d || d->inputStateIndex != i || !d->isComplete()) {
            if (!config) config = parseConfig();
            auto fresh = configPreset(config, i);
            // Only the choice of a static or floating stick outlives a rebuild, and only from a
            // preset of the same state.
            if (d && d->inputStateIndex == i) fresh->staticPad = d->staticPad;
            d = fresh;
        }
        presets[InputState(i)] = d;
    }
    inputStateData = std::move(presets);
    // Writes the presets back at once, so that rebuilt ones are found whole at the next start.
    savePresets();
}

// Each file is tried on its own, so one that fails does not keep the others from being written.
void Input::savePresets() {
    // Presets that cannot be written (a read-only or full folder) stay in memory for this run.
    for (auto& [state, d] : inputStateData) {
        std::string file = hxd::Save::savePath(presetFile(d->inputStateIndex)).utf8();
        try {
            // A write can fail in two ways, with a reason in `refused` or with a thrown error;
            // both end in the same kind of message for the file.
            auto written = hxd::Save::trySave(rt::Value(d), presetFile(d->inputStateIndex));
            if (!written.refused.empty())
                hxd::RefusedWrites::tell(file, "Touch pad presets kept in memory only: Can't write " + file + ": " + written.refused);
        } catch (const rt::Error& e) {
            hxd::RefusedWrites::tell(file, "Touch pad presets kept in memory only: " + e.message().utf8());
        }
    }
}

// Puts the config's presets in place of those in use, staticPad included. They are built whole
// first, so a config error changes nothing. Controls already on the screen keep their places until
// the next onResize.
void Input::resetPresets() {
    std::map<InputState, rt::Ref<InputData>> presets;
    auto config = touch_pad::parseConfig();
    for (int i = 0; i < InputData::STATES; i++) presets[InputState(i)] = touch_pad::configPreset(config, i);
    inputStateData = std::move(presets);
    savePresets();
}
