// The card duel's turn state (`logic.cg.State`): Start(deck), Hero, IA, Battle(attacker,
// defender), End(won). Hero and IA are single values, so entering them again changes nothing;
// every Battle is a new value.
#pragma once

#include "rt/String.h"

namespace logic::cg {

class Player;

struct State {
    enum Tag { Start, Hero, IA, Battle, End };
    Tag tag = Start;
    rt::String deck;              // Start
    Player* attacker = nullptr;   // Battle
    Player* defender = nullptr;   // Battle
    bool won = false;             // End

    static State start(const rt::String& d) { State s; s.tag = Start; s.deck = d; return s; }
    static State hero() { State s; s.tag = Hero; return s; }
    static State ia() { State s; s.tag = IA; return s; }
    static State battle(Player* a, Player* d) { State s; s.tag = Battle; s.attacker = a; s.defender = d; return s; }
    static State end(bool w) { State s; s.tag = End; s.won = w; return s; }
    // The same value: only the argument-free states compare equal to themselves.
    bool same(const State& o) const { return tag == o.tag && (tag == Hero || tag == IA); }
};

}  // namespace logic::cg
