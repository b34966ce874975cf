// The pace of the one-shot effects: they keep full speed while the game's time is stopped.
#pragma once

class Game;
class Sprite;

namespace ent::fx {

// The step an effect runs with: dt, or dt / Game.speed while the game's time is stopped.
double effectStep(const Game* g, double dt);

}  // namespace ent::fx
