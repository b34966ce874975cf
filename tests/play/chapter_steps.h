// Play-tests of the story from one chapter step to the next: a step's ready-made state is written
// to slot 0 and loaded through the title as a player loads it; the player then does what the step
// asks, and the game's live record is compared with the ready-made state of the next step, field
// by field, on what the next step gives (see `shortOf`).
//
//     Scenario s;
//     s.frames(900).screen(480, 270).watch("short", [] { return chapters::shortOf(Step::Forest); });
//     chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::Village); });
//     ... keys from frame 5 + chapters::TURN ...
//     EXPECT_EQ(play::run(s).watches["short"].back(), "");
#pragma once

#include <functional>
#include <string>

#include "game/State.h"
#include "play/harness.h"

namespace chapters {

// Frames from the return to the title to the slot's hand-over, and at most from the hand-over to
// the level shown.
constexpr int LOAD = 10;
constexpr int FADE = 120;
constexpr int TURN = LOAD + FADE;

// At frame `at` the slot is written (by `writeSlot`) and the game goes back to the title, which
// from then on waits for the player; LOAD frames later the title's "Load game" on slot 0 hands
// the slot over, and the game takes at most FADE frames more to show its level. The run may have
// started with a quick start or through the title.
void loadThroughTitle(play::Scenario& s, int at, std::function<void()> writeSlot);
// Slot 0 holds the ready-made state of `step`.
void writeChapter(Step step);
// Slot 0 holds the ready-made state of `step` as `after` changes it: a case that starts past a
// long fight of its step (the fight's own play-tests play it) gives what the fight leaves.
void writeChapter(Step step, const std::function<void(State&)>& after);

// The run stops a few frames after the live record first holds what `next` gives (checked every
// 5 frames from `from`), so a case costs only the frames its step needs.
void endOnceReached(play::Scenario& s, Step next, int from, int frames);
// The same once `done` first holds.
void endOnce(play::Scenario& s, std::function<bool()> done, int from, int frames);

// "<level> <period>" of the game now, or "-" without a level.
std::string levelWatch();

// What the game's live record lacks of the ready-made state of `next`, as "; "-separated lines
// ("" when nothing): only what `next` changes from the step before it is compared, so gold and the
// hero's experience, which depend on how the player fought and shopped, are left out unless the
// step sets them by a figure the story gives. Compared:
// - the current level and period;
// - items gained (each kind the step adds is held), equipment slots the step changes;
// - level flags the step sets or removes, with their values; cutscenes seen; global flags;
// - names learnt, the team (kinds, in order), allies' power levels;
// - hero flags set; cards gained; troops the step sets.
std::string shortOf(Step next);
// The same against any record (for tests of the comparison itself).
std::string shortOf(const State& live, Step next);

}  // namespace chapters
