// The pace of the one-shot effects: they keep full speed while the game's time is stopped.
#pragma once

#include <optional>

class Game;
class Sprite;
namespace ent {
class Entity;
}

namespace ent::fx {

// The step an effect runs with: dt, or dt / Game.speed while the game's time is stopped.
double effectStep(const Game* g, double dt);

// Advances the current model animation of a 3D sprite by some seconds beyond its normal progress
// (nothing for a 2D sprite or a model playing nothing).
void advanceModelAnim(Sprite& s, double seconds);

// Whether a 3D sprite's model is playing an animation (a missing one leaves it still).
bool playsModelAnim(const Sprite& s);

// The frame of a one-shot model effect that leaves when its animation ends: the step to run the
// entity's own update with, its model advanced for the stopped time's extra; none when the effect
// is gone (it had no animation to play, or the extra advance reached the end).
std::optional<double> modelEffectStep(Entity& e, double dt);

}  // namespace ent::fx
