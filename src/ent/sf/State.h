// The states of a versus fighter (`ent.sf.State`), shared by the player's fighter and the opponent.
#pragma once

#include "rt/Enum.h"

namespace ent::sf {

enum class State {
    Stand, Attack, Special, Jump, JumpKick, JumpPunch, JumpFront, JumpBack, Down, Hadoken, Shoryuken, HeliKick,
    Hurt, Dead, Fall, AirFall, Parry, Sleep, DashFront, DashBack, Punch, PunchDown, Kick, KickDown, Crusher,
    Eagle, Catch, Catched, Victory, RTC
};

}  // namespace ent::sf

QV_ENUM(ent::sf::State)
