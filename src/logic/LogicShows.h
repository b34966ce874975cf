// The staged moments of the rules service: the received item over the hero (2D: rising out of
// white with sparkles, then fading upwards; 3D: a model or the extruded icon turning in a glow
// with particles while the camera comes close) and the 3D level-up (the hero's glow, the effect
// model, then the gains window). Each lives on callbacks of the game's queue.
#pragma once

#include <memory>

#include "logic/Logic.h"
#include "rt/Function.h"
#include "rt/Object.h"
#include "rt/String.h"

class Game;
namespace ent {
class Entity;
}
namespace h2d {
class Tile;
}
namespace rt {
class Array;
}

namespace logic::shows {

// Plays an animation of the entity once and calls `then` once: at its end, or at the first update
// that finds the entity playing another one (its end would then never come).
void playThen(Game& g, const rt::Ref<ent::Entity>& e, const rt::String& anim, double speed, rt::Callback<void()> then);

// 2D: the icon entity over the hero, from its frames (already offset); it rises from half a tile
// below out of white, and sparkles (not for the boat) burst from it while it shows.
rt::Ref<ent::Entity> item2d(Game& g, const rt::Ref<rt::Array>& frames, bool past, bool boat, double dy, double show);
// 2D end: the icon rises and fades away, then goes.
void fadeItem2d(Game& g, const rt::Ref<ent::Entity>& shown);

// The camera's approach of a reception in the 3D era: closer, and its height eased to -5.
void approachCamera(Game& g, bool platform);
// 3D: the item's model ("futur/objects/<id>/Model.FBX") or, without one, the icon frame extruded
// from the item sheet, turning above the hero in the glow model with particles. When the entity
// goes, the glow goes and the camera gets back `cameraDistance` and its height.
rt::Ref<ent::Entity> item3d(Game& g, const rt::String& id, const rt::Ref<h2d::Tile>& sheet, int32_t row, bool platform,
                            double cameraDistance);

// The level-up's sparkles and ground ring in the 2D eras: five sparkles start at random within a
// tenth of a second and rise over the hero; the count of those that have risen is returned (the
// gains window waits for four).
std::shared_ptr<int> levelUpSparkles2d(Game& g);

// The level-up in the 3D era: glow, the hero's pose and the effect model; the gains window opens
// at the model's end and its close gives the hero back `wasLocked`.
void levelUp3d(Game& g, int32_t level, const Logic::Gains& gains, bool wasLocked);

}  // namespace logic::shows
