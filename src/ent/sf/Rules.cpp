/*
 * Works out the fight's decisions from plain values and returns them, leaving it to the caller to
 * act on them. Stick and buttons become a code, the codes collect in a short-lived buffer, and
 * that buffer is matched against the special-move patterns. The opponent's side turns a snapshot
 * of the frame into one decision, with its chances drawn from the random source it is given. Only
 * the input buffer keeps anything between calls. Tests are ordered by priority and the first that
 * applies wins, so moving one changes the behaviour and the sequence of random draws.
 */
#include "ent/sf/Rules.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "rt/Number.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(ent::sf::State, "ent.sf.State", Stand, Attack, Special, Jump, JumpKick, JumpPunch, JumpFront, JumpBack, Down,
             Hadoken, Shoryuken, HeliKick, Hurt, Dead, Fall, AirFall, Parry, Sleep, DashFront, DashBack, Punch, PunchDown,
             Kick, KickDown, Crusher, Eagle, Catch, Catched, Victory, RTC);

namespace ent::sf::rules {

double clampArena(double x) { return std::max(XLO, std::min(XHI, x)); }

double bodyStop(double from, double to, double other) {
    if (from > other) return std::max(to, std::min(from, other + BODY));
    if (from < other) return std::min(to, std::max(from, other - BODY));
    return to;
}

// Directions are relative to facing: 0 is forward, 4 back, 2 positive y, 6 negative y, with odd
// codes for the diagonals. A diagonal needs both axes beyond 0.5; otherwise any x beats y, so
// (0.8, 0.4) with s = 1 gives 0.
int32_t inputCode(double x, double y, double s, bool attack, bool confirm) {
    int32_t code = -1;
    double xs = x * s;
    if (std::abs(x) > 0.5 && std::abs(y) > 0.5) {
        if (xs > 0 && y > 0) code = 1;
        else if (xs < 0 && y > 0) code = 3;
        else if (xs < 0 && y < 0) code = 5;
        else if (xs > 0 && y < 0) code = 7;
    } else if (x != 0) {
        code = xs > 0 ? 0 : 4;
    } else if (y != 0) {
        code = y > 0 ? 2 : 6;
    }
    // Buttons replace the direction, and confirm wins over attack when both are down.
    if (attack) code = 12;
    if (confirm) code = 11;
    return code;
}

void InputBuffer::tick(double dt) {
    ktime -= dt;
    if (ktime < 0) keys.clear();
}

void InputBuffer::feed(int32_t code) {
    std::optional<int32_t> prev = key;
    key.reset();
    if (code >= 0) key = code;
    // Only a change is recorded, so a held direction counts once. A neutral frame clears `key`, so
    // 2, 2, -1, 2 stores two entries. Each new entry restarts the countdown of 20, and beyond ten
    // the oldest is dropped.
    if (code >= 0 && (!prev || *prev != code)) {
        keys.push_back(code);
        if (keys.size() > 10) keys.erase(keys.begin());
        ktime = 20;
    } else if (ktime < 0) {
        keys.clear();
    }
}

// The pattern must appear in order but not without gaps: 2, 3, 1, 0, 12 still matches kind 0, the
// 3 being skipped.
bool specialAttack(const std::vector<int32_t>& keys, int32_t kind) {
    static const std::vector<int32_t> patterns[] = {{2, 1, 0, 12}, {0, 2, 1, 12}, {2, 3, 4, 11}, {2, 1, 0, 2, 1, 0, 12}};
    if (keys.size() < 4 || kind < 0 || kind > 3) return false;
    size_t at = 0;
    const auto& p = patterns[kind];
    for (int32_t k : keys) {
        if (k == p[at] && ++at == p.size()) return true;
    }
    // Kind 3 has a second way in: three 12s and three 11s in any order.
    if (kind == 3) {
        auto n12 = std::count(keys.begin(), keys.end(), 12), n11 = std::count(keys.begin(), keys.end(), 11);
        return n12 >= 3 && n11 >= 3;
    }
    return false;
}

std::optional<State> chooseSpecial(const std::vector<int32_t>& keys, double power) {
    // Must come first, because its long pattern contains the shorter ones. The keys 2, 1, 0, 2, 1,
    // 0, 12 with power below 1 fall through to Shoryuken, which in turn goes before Hadoken for
    // the same reason.
    if (power == 1.0 && specialAttack(keys, 3)) return State::Special;
    if (specialAttack(keys, 1)) return State::Shoryuken;
    if (specialAttack(keys, 0)) return State::Hadoken;
    if (specialAttack(keys, 2)) return State::HeliKick;
    return std::nullopt;
}

bool hitPoint(const Box& b, std::optional<double> r, double x, double z) {
    if (!r) return b.contains(x, z);
    for (int i = 0; i < 16; i++) {
        double a = i * M_PI / 16;
        if (b.contains(x + *r * std::cos(a), z + *r * std::sin(a))) return true;
    }
    return false;
}

// The first share goes to the taker, the second to the dealer. For 10 damage on a maximum of 100
// the base is 0.08; in phase 0 an opponent taking it from the hero gains 0.032 and the hero 0.16.
PowerGain powerShare(int32_t d, int32_t takerMaxLife, bool takerIsProphet, bool dealerIsProphet, int32_t phase,
                     State dealerState) {
    if (dealerState == State::Special) return {};
    double share = static_cast<double>(d) / takerMaxLife * 0.8;
    double own = phase == 0 && takerIsProphet ? 0.4 : 1;
    double other = phase == 0 && dealerIsProphet ? 0.8 : 2;
    return {share * own, share * other};
}

bool heroIgnores(bool fireball, State own) {
    return !fireball && (own == State::HeliKick || own == State::Hurt || own == State::Shoryuken);
}

// Any push away from the facing direction counts, however small. The scale must be exactly 1 or
// -1, or nothing is blocked.
bool heroBlocks(double stickX, double scaleX, State dealer, const std::string& anim) {
    bool back = (stickX > 0 && scaleX == -1) || (stickX < 0 && scaleX == 1);
    if (!back || dealer == State::Special) return false;
    for (const char* a : {"stand", "run_back", "stand_to_kneel", "kneel_loop", "guard01", "guard02"})
        if (anim == a) return true;
    return false;
}

// An empty result means no change of state. A fireball in the air is settled before life is looked
// at, so it gives AirFall even at zero life.
std::optional<State> heroReaction(bool fireball, bool onGround, int32_t life, State dealer) {
    if (fireball) {
        if (!onGround) return State::AirFall;
        return life >= 1 ? std::optional(State::Hurt) : std::nullopt;
    }
    if (life < 1 || dealer == State::Special) return std::nullopt;
    if (dealer == State::KickDown) return State::Fall;
    if (dealer == State::Crusher) return onGround ? State::Fall : State::AirFall;
    return State::Hurt;
}

bool prophetBlocks(double roll, double parryBonus, int32_t phase, double ownScale, double targetScale, State dealer,
                   const std::string& anim, bool heliBlock) {
    bool blocks = roll < parryBonus + 0.35 + 0.15 * phase && ownScale != targetScale && dealer != State::Special &&
                  (anim == "stand" || anim == "run" || anim == "kneel");
    // `heliBlock` overrides every condition above, the Special included. Without it or a bonus, a
    // roll of 0.4 fails in phase 0 (limit 0.35) and passes in phase 1 (limit 0.5).
    return blocks || heliBlock;
}

Reaction prophetReaction(bool fireball, bool onGround, State dealer) {
    if (fireball) return {onGround ? State::Hurt : State::AirFall};
    switch (dealer) {
    case State::Shoryuken: return {State::AirFall, false, true};
    case State::Special:
    case State::JumpKick:
    case State::JumpPunch: return {State::AirFall};
    case State::HeliKick: return {State::Hurt, true};
    case State::KickDown: return {State::Fall};
    default: return {State::Hurt};
    }
}

State prophetBlockedReaction(bool fireball, State dealer, double roll) {
    if (fireball) return State::Parry;
    if (roll < 0.15) return State::DashBack;
    if (roll < 0.3) return State::JumpBack;
    return dealer == State::KickDown ? State::Jump : State::Parry;
}

double escapeChance(int32_t phase) { return phase == 1 ? 0.9 : 0.7; }

bool canThrow(const CatchView& v) {
    if (std::abs(v.heroX - v.targetX) > 1.5) return false;
    if (!v.heroGround || !v.targetGround) return false;
    if (v.target != State::Stand) return false;
    if (v.heroScale == v.targetScale) return false;
    // Equal positions count as the target being on the left, so the stick must then be at -0.5 or
    // below.
    bool plus = v.targetX > v.heroX;
    if ((plus && v.heroScale < 0) || (!plus && v.heroScale > 0)) return false;
    if ((plus && v.stickX < 0.5) || (!plus && v.stickX > -0.5)) return false;
    return true;
}

// Dividing by dt keeps the rate steady across frame rates: p = 0.1 passes for r below 0.1 at dt =
// 1 and below 0.05 at dt = 0.5. Phase 1 doubles it.
bool randChance(double r, double dt, int32_t phase, double p) { return r / dt < (phase == 1 ? 2 : 1) * p; }

Decision decide(const Snapshot& s, const Random& random) {
    Decision out;
    out.follow = s.follow;
    out.delay = s.delay;
    auto enter = [&](State st) {
        out.kind = Decision::Enter;
        out.state = st;
        return out;
    };
    auto stop = [&](Decision::Kind k = Decision::Nothing) {
        out.kind = k;
        return out;
    };
    auto rand = [&](double p) { return randChance(random(), s.dt, s.phase, p); };
    // `frame` scales with dt but not with the phase; `roll` ignores both.
    auto frame = [&](double p) { return random() / s.dt < p; };
    auto roll = [&](double r) { return random() < r; };

    bool jumping = s.state == State::Jump || s.state == State::JumpFront || s.state == State::JumpBack;
    if (jumping) {
        if (s.distToTarget < 3 && s.offGround && s.zAcc > -0.3 && s.zAcc < 0.3 && roll(0.04))
            return enter(roll(0.5) ? State::JumpPunch : State::JumpKick);
        return stop();
    }
    if (s.state != State::Stand) return stop();
    if (s.life < 1) return enter(State::Dead);
    if (!s.canFight || s.targetLife < 1) return stop();
    if (s.moveLock) return stop(Decision::PlayStand);

    double d = std::abs(s.heroX - s.x);
    bool leftWall = std::abs(XMIN - s.x) < 1, rightWall = std::abs(XMAX - s.x) < 1;
    bool wall = leftWall || rightWall;
    bool faces = (s.heroX > s.x && s.scale > 0) || (s.heroX < s.x && s.scale < 0);
    auto jumpAway = [&] { return roll(0.5) ? State::JumpFront : (wall ? State::JumpFront : State::Jump); };

    // Cornered with the hero close, this branch always decides. If the target is on the ground
    // that means 25% Catch, 18.75% nothing and 56.25% JumpFront; otherwise always JumpFront.
    if (d < 1.5 && ((leftWall && s.scale == 1) || (rightWall && s.scale == -1))) {
        if (roll(0.25) && s.targetGround) return enter(State::Catch);
        if (roll(0.25) && s.targetGround) return stop();
        return enter(State::JumpFront);
    }
    // The draw comes before the conditions, so it uses up a random number even without a fireball.
    // A scripted source has to allow for that.
    if (rand(0.1) && s.fireballDist && *s.fireballDist < 2 && s.fireballComing) return enter(jumpAway());
    if (rand(0.1) && s.target == State::KickDown && d < 2) {
        if (roll(0.5) && faces) return enter(State::Catch);
        return enter(jumpAway());
    }
    if (s.target == State::Special) return stop();
    if (s.target == State::Shoryuken && s.delay < 0 && rand(0.015)) {
        if (wall) return enter(State::JumpFront);
        return enter(roll(0.5) ? State::JumpBack : State::Jump);
    }
    if (s.targetGround && d < 0.7 && rand(0.05)) {
        if (wall) return enter(s.targetGround && s.target != State::KickDown ? State::Catch : State::JumpFront);
        return enter(roll(0.4) ? State::JumpBack : State::DashBack);
    }
    if (s.delay < 0 && s.power == 1 && s.targetGround && rand(0.05) && d < 5) return enter(State::Special);
    if (s.delay < 0 && d > 3) {
        if (rand(0.01) && d < 6 && s.x > XMIN + 0.6 && s.x < XMAX - 0.6) return enter(State::Crusher);
        if (rand(0.02)) return enter(State::Hadoken);
    }
    if (s.delay < 0 && frame(0.05) && d > 4) {
        // Set here because entering these two states doesn't set a delay itself.
        out.delay = s.actionDelay;
        return enter(roll(0.5) ? State::JumpFront : State::DashFront);
    }
    if (d > 1.5) {
        // Chasing starts by chance but then lasts until the distance is 1.5 or less, provided the
        // caller hands `follow` back in the next snapshot.
        if (frame(0.05)) out.follow = true;
        if (out.follow) {
            out.kind = Decision::Walk;
            out.dx = s.heroX - s.x > 0 ? s.speed * s.dt : -s.speed * s.dt;
            return out;
        }
    } else {
        out.follow = false;
    }
    // From here on the fighter has stood still this frame (the stand animation).
    out.kind = Decision::Idle;
    // Stays set when a later `enter` replaces the kind, so the caller can still tell that the
    // fighter stood first.
    out.idle = true;
    if (s.delay < 0 && frame(0.015) && d < 1.5) {
        if (wall) return enter(State::JumpFront);
        return enter(roll(0.5) ? State::JumpBack : State::DashBack);
    }
    if (s.delay < 0 && rand(0.01) && d < 1.5 && s.targetGround && s.target != State::KickDown &&
        s.targetScale != s.scale && faces)
        return enter(State::Catch);
    if (s.delay >= 0 || d > 1.5) return stop(Decision::Idle);
    // At dt = 1 in phase 0 this gives 2.5% punches, and the kick below 5% of the remaining frames.
    if (rand(0.025)) return enter(roll(0.3) ? State::PunchDown : State::Punch);
    if (rand(0.05)) return enter(roll(0.3) ? State::KickDown : State::Kick);
    return stop(Decision::Idle);
}

// Equal life counts against the hero.
bool heroWinsTimeOver(int32_t heroLife, int32_t mobLife) { return heroLife > mobLife; }

// Negative values show as "00", and 9.7 becomes "09".
std::string counterText(double value) {
    int32_t v = static_cast<int32_t>(std::max(0.0, value));
    return (value < 10 ? "0" : "") + std::to_string(v);
}

Outcome outcome(bool heroWon, int32_t winnerWins, int32_t phase) {
    if (winnerWins != 2) return Outcome::NextRound;
    if (!heroWon) return Outcome::Lose;
    return phase != 0 ? Outcome::Win : Outcome::NextPhase;
}

bool perfect(int32_t winnerLife, int32_t winnerMaxLife, int32_t loserLife) {
    // A win on time leaves the loser with life and so is never perfect.
    return winnerLife == winnerMaxLife && loserLife <= 0;
}

int32_t roundIndex(int32_t heroWin, int32_t mobWin) { return heroWin + mobWin; }

// Zero up to a width of 1040; 1280 gives 120 / 0.8 = 150.
int32_t extraWidth(int32_t W) { return rt::clampToInt(std::ceil(std::max(0.0, W / 2.0 - 520) / 0.8)); }

std::array<double, 3> lifeColour(double r) {
    using C = std::array<int32_t, 3>;
    auto lerp = [](C a, C b, double t) {
        C c;
        for (int i = 0; i < 3; i++) c[i] = static_cast<int32_t>(a[i] * (1 - t) + b[i] * t);
        return c;
    };
    const C green{130, 201, 39}, orange{255, 152, 32}, light{255, 199, 65}, dark{191, 31, 19};
    // The two blends meet in orange at 0.5, so the colour doesn't jump there; green appears only
    // at exactly 1. At 0.75 the blend is 255, 175, 48, and the factor below may lift a channel
    // above 255.
    C c = r == 1 ? green : r > 0.5 ? lerp(orange, light, (r - 0.5) * 2) : lerp(dark, orange, 2 * r);
    return {c[0] * 1.3, c[1] * 1.3, c[2] * 1.3};
}

// Covers a tenth of the gap per call. Truncation lets a falling value arrive: from 41 towards 40
// it gets 40.9, hence 40.
int32_t trail(double goal, int32_t current) { return static_cast<int32_t>((goal - current) * 0.1 + current); }

CamOffsets camOffsets(double hx, double mx, int32_t W) {
    // No offset until the fighters are more than 4 apart. At a distance of 6 and W = 1920, k is
    // 0.5 and the offsets are 1 and 1.125.
    double s = 1920.0 / W, k = std::max(0.0, std::abs(hx - mx) * 0.25 - 1);
    return {s * 2 * k, s * 2.25 * k};
}

double camX(double hx, double mx) { return std::max(XMIN + 0.5, std::min(XMAX - 0.5, (hx + mx) / 2)); }

}  // namespace ent::sf::rules
