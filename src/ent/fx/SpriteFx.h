// The pattern of the small sprite effects: a sprite over a list of frames, placed in tiles,
// optionally above the level's over-layer, playing "move" once and removed at its end.
#pragma once

#include <optional>
#include <vector>

#include "rt/ClassDecl.h"

#include "game/Sprite.h"
namespace h2d {
class Tile;
}

namespace ent::fx {

// Frames cut side by side from an image: square ones (the image's height) or size w × h from
// row y; with `centre` the pivot is their middle.
std::vector<rt::Ref<h2d::Tile>> squareFrames(const char* path, bool centre = true);

// The sprite playing the frames once at (x, y), removed when they end; `speed` null plays at
// the sprite's own speed and leaves the removal to the caller.
rt::Ref<Sprite> playFrames(const std::vector<rt::Ref<h2d::Tile>>& frames, double x, double y, bool levelOver,
                           std::optional<double> speed, bool removeAtEnd = true);

// Removes a sprite from its end handler and drops the handler (which may hold the sprite).
void endOnce(Sprite& s);
// An effect belongs to the level it was made in: left behind by a level change it would never
// end (and its end handler would keep it for good), so it ends with the change.
void endWithLevel(const rt::Ref<Sprite>& s);

// The kind ESprite3D of a model file: its plain entry, which the 3D sprite then loads as its model
// (an entry cached as a plain resource could not be loaded as a model any more); without the
// file, the 3D sprite's red box that marks a missing model.
EntityKind modelKind(const char* path);

}  // namespace ent::fx
