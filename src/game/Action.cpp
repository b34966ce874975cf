/*
 * Turns the list form of directions, wake-up movements and trigger actions into enum values.
 * Element 0 of a list picks the constructor, and the elements after it are converted one by one to
 * the types that constructor takes. ActionBuilder calls the other two builders for nested lists
 * and looks up level rows through Data. The info() methods hold the constructor tables that the
 * values are created from.
 */
#include "game/Action.h"

#include "game/Data.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(Direction, "Direction", Left, Right, Up, Down);

// Each number is the constructor's argument count, and the order must match WakeAction::Index.
rt::EnumInfo& WakeAction::info() {
    static rt::EnumInfo* e = rt::makeEnumRecord("WakeAction", {{"Move", 2}, {"Fly", 2}});
    return *e;
}

// Same order as Action::Index, because build passes the list's index straight to this record. An
// entry added in the middle would shift the meaning of the stored indexes after it.
rt::EnumInfo& Action::info() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "Action", {{"Anchor", 2},      {"Goto", 2},      {"FastTrip", 3},   {"RTC", 1},
                   {"Up", 0},          {"Down", 0},      {"Lift", 2},       {"FallRock", 1},
                   {"Patrol", 3},      {"SWake", 2},     {"ScrollStop", 0}, {"TacticalStop", 0},
                   {"Custom", 1},      {"Goto2", 4},     {"Checkpoint", 0}, {"Event", 1},
                   {"Action", 1},      {"Mask", 1},      {"Lava", 0},       {"FastPowerRecover", 0},
                   {"BattleArea", 0},  {"CamPoint", 0},  {"Gold", 1}});
    return *e;
}

namespace action_builders {
namespace {

// Calls both info() methods so that the records are created without waiting for a first build.
const rt::detail::Registrar reg{[] {
    WakeAction::info();
    Action::info();
}};

[[noreturn]] void invalid(const rt::Ref<rt::Array>& list) {
    rt::throwError(rt::Value(rt::String("Invalid value ") + rt::Value(list).toString()));
}

// Any stored value as its text; null stays null.
rt::Value text(const rt::Value& v) { return v.isNull() ? rt::Value() : rt::Value(v.isString() ? v.asString() : v.toString()); }
// Converts without a null check; arguments that may be missing go through nullableNumber, which
// keeps null apart from 0.
rt::Value number(const rt::Value& v) { return rt::Value(v.toFloat()); }
rt::Value nullableNumber(const rt::Value& v) { return v.isNull() ? rt::Value() : rt::Value(v.toFloat()); }
rt::Value integer(const rt::Value& v) { return rt::Value(v.toInt()); }
// A nested direction is itself a list, such as [1] for Right. Anything that is not a list gives
// null.
rt::Value direction(const rt::Value& v) {
    auto a = v.as<rt::Array>();
    return a ? rt::toValue(DirectionBuilder::build(a)) : rt::Value();
}
// The row is resolved while the action is being built, so Data::levelEntry must be filled before
// any Goto or Goto2 is.
rt::Value levelRow(const rt::Value& v) { return Data::levelEntry->resolve(text(v)); }

}  // namespace
}  // namespace action_builders

Direction DirectionBuilder::build(const rt::Ref<rt::Array>& list) {
    int i = list->get(0).toInt();
    // The check has to come before the cast, which would accept any number.
    if (i < 0 || i > 3) action_builders::invalid(list);
    return Direction(i);
}

// [1, 3, 5] becomes Fly(3, 5).
rt::Ref<rt::EnumValue> WakeActionBuilder::build(const rt::Ref<rt::Array>& list) {
    using namespace action_builders;
    int i = list->get(0).toInt();
    if (i < 0 || i > 1) invalid(list);
    rt::Value args[2] = {number(list->get(1)), number(list->get(2))};
    return WakeAction::info().createIndex(i, args);
}

// [6, 1.5, 2] becomes Lift(1.5, 2). Each case must produce as many arguments, in the same order,
// as Action::info() declares for it.
rt::Ref<rt::EnumValue> ActionBuilder::build(const rt::Ref<rt::Array>& list) {
    using namespace action_builders;
    int i = list->get(0).toInt();
    auto at = [&](int k) { return list->get(k); };
    std::vector<rt::Value> args;
    switch (i) {
        case Action::Anchor: args = {text(at(1)), direction(at(2))}; break;
        case Action::Goto: args = {levelRow(at(1)), text(at(2))}; break;
        case Action::FastTrip:
            // Three states are kept: null stays null and does not turn into false.
            args = {number(at(1)), number(at(2)), at(3).isNull() ? rt::Value() : rt::Value(at(3).isTrue())};
            break;
        case Action::RTC:
        case Action::Custom:
        case Action::Event:
        case Action::Action_: args = {text(at(1))}; break;
        case Action::Lift: args = {number(at(1)), number(at(2))}; break;
        case Action::FallRock: args = {number(at(1))}; break;
        case Action::Patrol: args = {direction(at(1)), nullableNumber(at(2)), nullableNumber(at(3))}; break;
        case Action::SWake: {
            auto w = at(2).as<rt::Array>();
            // The wake-up movement is optional; without a nested list the argument is null.
            args = {number(at(1)), w ? rt::Value(WakeActionBuilder::build(w)) : rt::Value()};
            break;
        }
        case Action::Goto2: args = {levelRow(at(1)), direction(at(2)), text(at(3)), text(at(4))}; break;
        case Action::Mask:
        case Action::Gold: args = {integer(at(1))}; break;
        case Action::Up:
        case Action::Down:
        case Action::ScrollStop:
        case Action::TacticalStop:
        case Action::Checkpoint:
        case Action::Lava:
        case Action::FastPowerRecover:
        case Action::BattleArea:
        // Constructors without arguments return here through constant() and skip createIndex
        // below.
        case Action::CamPoint: return Action::info().constant(i);
        // Reached for negative indexes and for those above 22, the index of Gold.
        default: invalid(list);
    }
    return Action::info().createIndex(i, args);
}
