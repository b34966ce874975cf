// The touch pad's presets and their controls.
#include "game/InputData.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "game/Vector2.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(InputState, "InputState", MENU, EXPLORATION, PLATFORM, GUITARHERO, FULLTOUCH, STREETFIGHTER, MINIGAME,
             SHOOTER, ENDING, STOP_ENDING);
// The order matters: `InputData::profile` uses a type's number as the slot in `profiles`, and
// `isComplete` compares that slot with the stored enum value's index.
QV_ENUM_IMPL(InputType, "InputType", ACTION_BUTTON, ATTACK_BUTTON, DDRUP_BUTTON, CANCEL_BUTTON, DPAD_INPUT,
             SMALLPAD_INPUT);
QV_ENUM_IMPL(AxisDirection, "AxisDirection", HORIZONTAL, VERTICAL);

QV_REFLECT(Profile, "Profile") {
    b.constructor<double, double, double, double, double>();
    b.field("inputType", &Profile::inputType);
    b.field("position", &Profile::position);
    b.field("diameter", &Profile::diameter);
    b.field("inputMargin", &Profile::inputMargin);
    b.method("reset", &Profile::reset);
}

QV_REFLECT(InputData, "InputData") {
    b.constructor<>();
    b.field("profiles", &InputData::profiles);
    b.field("staticPad", &InputData::staticPad);
    b.field("inputStateIndex", &InputData::inputStateIndex);
    b.method("reset", &InputData::reset);
}

namespace input_data {
namespace {

// A config value: a text holding a decimal number (a plain number is taken too); anything else NaN.
double number(const rt::Value& v) {
    if (v.isNumber()) return v.asNumber();
    if (v.type() != rt::Type::String) return std::numeric_limits<double>::quiet_NaN();
    std::string s = v.asString().utf8();
    const char* begin = s.c_str();
    char* end = nullptr;
    // `end` stops at the first character that is not part of the number. Trailing blanks are then
    // skipped, so "12.5 " gives 12.5, while "12px" stops at the p and gives NaN. An empty text
    // leaves `end` at `begin` and also gives NaN.
    double d = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t')) end++;
    if (end == begin || !end || *end != 0) return std::numeric_limits<double>::quiet_NaN();
    return d;
}

}  // namespace
}  // namespace input_data

void Profile::construct(double xPercent, double yPercent, double d, double xMargin, double yMargin) {
    position = rt::create<Vector2>(xPercent, yPercent);
    diameter = d;
    inputMargin = rt::create<Vector2>(xMargin, yMargin);
}

// Leaves `inputType` as it was; the null vectors are what make `InputData::isComplete` turn the
// preset down.
void Profile::reset() {
    position = nullptr;
    inputMargin = nullptr;
    diameter = 0;
}

// Only a null object or a missing or null field throws, with `where` opening the message. A field
// that is present but unreadable passes through as NaN. `inputType` is not set here, and
// `isComplete` needs it.
rt::Ref<Profile> Profile::createFromJson(const rt::Value& o, const std::string& where) {
    double v[5];
    const char* names[5] = {"xPercent", "yPercent", "diameter", "xMargin", "yMargin"};
    for (int i = 0; i < 5; i++) {
        rt::Value f = o.isNull() ? rt::Value() : rt::getField(o, rt::String(names[i]));
        if (f.isNull()) rt::throwError(rt::Value(rt::String(where + ": missing \"" + names[i] + "\"")));
        v[i] = input_data::number(f);
    }
    return rt::create<Profile>(v[0], v[1], v[2], v[3], v[4]);
}

void InputData::construct() {
    inputStateIndex = -1;
    staticPad = false;
    reset();
}

// Empties the profiles in place: the array keeps its length and its objects, so holders of a
// profile see it cleared. `staticPad` and `inputStateIndex` stay unchanged.
void InputData::reset() {
    if (!profiles) profiles = rt::Array::of({});
    for (auto& p : profiles->items)
        if (auto pr = p.as<Profile>()) pr->reset();
}

rt::Ref<Profile> InputData::profile(InputType t) const {
    return profiles ? profiles->get(int(t)).as<Profile>() : nullptr;
}

// Checks that each slot has its vectors and the matching type, not that the numbers are usable.
bool InputData::isComplete() const {
    if (!profiles || profiles->length() < TYPES) return false;
    for (int t = 0; t < TYPES; t++) {
        auto p = profile(InputType(t));
        if (!p || !p->position || !p->inputMargin) return false;
        auto type = p->inputType.as<rt::EnumValue>();
        // The index alone would let a value of another enum pass, hence the `info` comparison.
        // Slot 0 accepts only ACTION_BUTTON.
        if (!type || type->info != &rt::EnumLink<InputType>::info() || type->index != t) return false;
    }
    return true;
}
