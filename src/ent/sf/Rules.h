// The rule cores of the versus match, apart from entities and drawing: the player's input buffer
// and motions, the body-box hit test, the power share of a blow, both fighters' block and
// reaction rules, the throw, the opponent's decision policy (a function of a snapshot and a random
// source), the round's outcome, the timer text, the bar layout and colours, and the camera point.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ent/sf/State.h"

namespace ent::sf::rules {

using Random = std::function<double()>;  // uniform in [0, 1)

inline constexpr double XMIN = 34, XMAX = 52;  // the arena's x limits
inline constexpr double XLO = XMIN + 0.5, XHI = XMAX - 0.5;
double clampArena(double x);
// The nearest two fighters' centres come: closer, the fighter base pushes them apart.
inline constexpr double BODY = 1;
// Where a fighter at `from` moving to `to` stops against the other's body at `other`, while their
// heights meet: no nearer than BODY on the side it is on (no nearer at all once closer), so that
// no walk, dash, sweep, charge or leap carries it into him or through him; away it moves freely.
double bodyStop(double from, double to, double other);

// ---- the player's input

// The input code of a stick direction and the two buttons, none (-1) when nothing is held.
// s is the fighter's facing (its x scale).
int32_t inputCode(double x, double y, double s, bool attack, bool confirm);

// The last codes, oldest first: a code is added when it differs from the previous frame's, at
// most 10 are kept and the buffer empties 20 frames after the last added code.
struct InputBuffer {
    std::vector<int32_t> keys;
    double ktime = 0;
    std::optional<int32_t> key;  // the previous frame's code

    // The frame's start: the expiry counts down.
    void tick(double dt);
    // The frame's code (-1 for none).
    void feed(int32_t code);
};

// Whether the buffer holds the motion of a kind (0 fireball, 1 uppercut, 2 spinning kick, 3 super)
// as a subsequence; the super also by three confirm and three attack codes.
bool specialAttack(const std::vector<int32_t>& keys, int32_t kind);
// The special move the buffer starts, by precedence; the super only with power exactly 1.
std::optional<State> chooseSpecial(const std::vector<int32_t>& keys, double power);

// ---- hits and damage

struct Box {
    double x0, x1, zMin, zMax;  // world x range and height range, bounds inclusive
    bool contains(double px, double pz) const { return x0 <= px && px <= x1 && zMin <= pz && pz <= zMax; }
};
// The point, or with a radius the 16 points of the upper half circle around it (never the centre).
bool hitPoint(const Box& b, std::optional<double> r, double x, double z);

// What a blow of d adds to both gauges: the taker's share 0.8 d / maxLife times 1 (0.4 for the
// opponent in the first phase), the dealer's times 2 (0.8). Nothing while the dealer is in Special.
struct PowerGain {
    double taker = 0, dealer = 0;
};
PowerGain powerShare(int32_t d, int32_t takerMaxLife, bool takerIsProphet, bool dealerIsProphet, int32_t phase,
                     State dealerState);

// The player's fighter: an ordinary blow during these states is ignored.
bool heroIgnores(bool fireball, State own);
// Blocked by holding back in a guarding or standing animation, not against the super move.
bool heroBlocks(double stickX, double scaleX, State dealer, const std::string& anim);
// The reaction after the damage is taken; none at zero life or under the opponent's super move.
std::optional<State> heroReaction(bool fireball, bool onGround, int32_t life, State dealer);

// The opponent blocks on a roll below 0.35 + 0.15 phase + parryBonus when both face each other,
// not against the super move, only while standing, walking forward or crouched; or always while
// heliBlock holds.
bool prophetBlocks(double roll, double parryBonus, int32_t phase, double ownScale, double targetScale, State dealer,
                   const std::string& anim, bool heliBlock);
struct Reaction {
    State state = State::Hurt;
    bool standFirst = false;  // Stand before the reaction, so a repeated spinning-kick hit restarts it
    bool shoryuken = false;   // marks the launch as an uppercut's
};
Reaction prophetReaction(bool fireball, bool onGround, State dealer);
// After a blocked blow (not the spinning kick's): a fireball gives Parry, else a roll decides.
State prophetBlockedReaction(bool fireball, State dealer, double roll);

// The chance that the opponent slips out of the player's throw.
double escapeChance(int32_t phase);
// The player's throw conditions, apart from the buttons and the escape roll.
struct CatchView {
    double heroX, targetX, heroScale, targetScale, stickX;
    bool heroGround, targetGround;
    State target;
};
bool canThrow(const CatchView& v);

// ---- the opponent's policy

struct Snapshot {
    State state = State::Stand;
    double x = 0, scale = -1, zAcc = 0;
    bool offGround = false;  // the sprite's z differs from its ground height
    int32_t life = 1;
    double power = 0;
    bool moveLock = false, canFight = true;
    int32_t phase = 0;
    double speed = 0.04, dt = 1;
    double delay = 0;
    int32_t actionDelay = 30;
    bool follow = false;
    double distToTarget = 0;  // getDistTo, in the plane
    double heroX = 0, targetScale = 1;
    int32_t targetLife = 1;
    bool targetGround = true;
    State target = State::Stand;
    // The first fireball aimed at the opponent: its distance and whether it comes at it.
    std::optional<double> fireballDist;
    bool fireballComing = false;
};
struct Decision {
    enum Kind { Nothing, Enter, Walk, Idle, PlayStand } kind = Nothing;
    State state = State::Stand;
    double dx = 0;       // Walk
    bool follow = false;  // the follow flag after the decision
    double delay = 0;     // `delay` after the decision
    bool idle = false;    // the stand animation is played before entering the state
};
// The opponent's 19 ordered steps for one frame.
Decision decide(const Snapshot& s, const Random& random);
// random / dt < m p, m = 2 in the second phase.
bool randChance(double r, double dt, int32_t phase, double p);

// ---- the round

// The winner at time over: the player only with more life.
bool heroWinsTimeOver(int32_t heroLife, int32_t mobLife);
// The timer's text: whole seconds, 2 digits, 00 from time over on.
std::string counterText(double value);
enum class Outcome { NextRound, NextPhase, Win, Lose };
Outcome outcome(bool heroWon, int32_t winnerWins, int32_t phase);
// A perfect round: not at time over, the winner at full life and the loser without life.
bool perfect(int32_t winnerLife, int32_t winnerMaxLife, int32_t loserLife);
// The round's name on the announcer for an index; throws "round not exist" otherwise.
int32_t roundIndex(int32_t heroWin, int32_t mobWin);

// ---- the display and the camera

// The extra width of the bars in scene units for a screen W pixels wide.
int32_t extraWidth(int32_t W);
// The colour of the life gauge (red, green, blue on the 0-255 scale, already times 1.3).
std::array<double, 3> lifeColour(double r);
// A gauge moving a tenth of the way toward its goal, truncated.
int32_t trail(double goal, int32_t current);
struct CamOffsets {
    double y = 0, z = 0;
};
CamOffsets camOffsets(double hx, double mx, int32_t W);
double camX(double hx, double mx);

}  // namespace ent::sf::rules
