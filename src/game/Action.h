// The trigger actions, directions and wake-up movements of the game database, and the builders
// that turn the database's list form ([constructor index, arguments...]) into their values.
#pragma once

#include "rt/Array.h"
#include "rt/Enum.h"
#include "rt/ClassDecl.h"

enum class Direction { Left, Right, Up, Down };
QV_ENUM(Direction)

// WakeAction: Move(x, y), Fly(x, y).
struct WakeAction {
    enum Index { Move, Fly };
    static rt::EnumInfo& info();
};

// Action values; constructors by index, with their arguments in order.
struct Action {
    enum Index {
        Anchor,            // name, Direction or null
        Goto,              // level entry row, anchor or null
        FastTrip,          // x, y, nullable bool
        RTC,               // cutscene name
        Up,
        Down,
        Lift,              // double, double
        FallRock,          // double
        Patrol,            // Direction, nullable double, nullable double
        SWake,             // double, WakeAction or null
        ScrollStop,
        TacticalStop,
        Custom,            // string
        Goto2,             // level entry row, Direction, string, string
        Checkpoint,
        Event,             // string
        Action_,           // string (the constructor named "Action")
        Mask,              // int
        Lava,
        FastPowerRecover,
        BattleArea,
        CamPoint,
        Gold,              // int
    };
    static rt::EnumInfo& info();
};

struct DirectionBuilder {
    static Direction build(const rt::Ref<rt::Array>& list);
};
struct WakeActionBuilder {
    static rt::Ref<rt::EnumValue> build(const rt::Ref<rt::Array>& list);
};
struct ActionBuilder {
    // Fails with "Invalid value " + the list's text for an index without a constructor; Goto and
    // Goto2 fail as the level lookup does for an unknown level.
    static rt::Ref<rt::EnumValue> build(const rt::Ref<rt::Array>& list);
};
