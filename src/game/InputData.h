// The touch pad's presets: for each input state, where each of its six controls sits (in percent
// of the scene), how big it is and how large its touch zone is, and whether its joystick is
// static. They start from "extra/inputConfig.txt" and live in "InputData<i>.sav" files.
#pragma once

#include <cstdint>
#include <string>

#include "rt/ClassDecl.h"
#include "rt/Value.h"

class Vector2;
namespace rt {
class Array;
}

enum class InputState { MENU, EXPLORATION, PLATFORM, GUITARHERO, FULLTOUCH, STREETFIGHTER, MINIGAME, SHOOTER, ENDING, STOP_ENDING };
enum class InputType { ACTION_BUTTON, ATTACK_BUTTON, DDRUP_BUTTON, CANCEL_BUTTON, DPAD_INPUT, SMALLPAD_INPUT };
enum class AxisDirection { HORIZONTAL, VERTICAL };
QV_ENUM(InputState)
QV_ENUM(InputType)
QV_ENUM(AxisDirection)

// One control of a preset.
class Profile : public rt::Object {
    QV_CLASS(Profile, rt::Object)
public:
    rt::Value inputType;  // an InputType; null until the caller sets it
    rt::Ref<Vector2> position;  // x in percent of the scene width, y of its height
    double diameter = 0;        // percent of the scene height
    rt::Ref<Vector2> inputMargin;  // touch-zone size as multiples of the drawn diameter

    void construct(double xPercent = 0, double yPercent = 0, double diameter = 0, double xMargin = 0,
                   double yMargin = 0);
    void reset();
    // A profile from a config entry: each field a text holding a decimal number (NaN otherwise).
    // A missing field fails with `where` in the message.
    static rt::Ref<Profile> createFromJson(const rt::Value& o, const std::string& where);
};

class InputData : public rt::Object {
    QV_CLASS(InputData, rt::Object)
public:
    static constexpr int STATES = 10, TYPES = 6;

    rt::Ref<rt::Array> profiles;  // of Profile, at the InputType's index
    bool staticPad = false;
    int32_t inputStateIndex = 0;  // the InputState this preset belongs to; -1 for a fresh one

    void construct();
    void reset();
    rt::Ref<Profile> profile(InputType t) const;
    // Six profiles, each placed and of its own type at its index: what every layout reads.
    bool isComplete() const;
};
