// The particle system the 3D effects draw with: the texture of an image resource, per-particle
// colour, sorted by depth, under the level's 3D root, its material prepared for alpha blending.
#pragma once

#include "rt/Object.h"

class Game;
namespace h3d::parts {
class Particles;
}
namespace h3d::scene {
class PointLight;
}

namespace ent::fx {

// `deform` adds the level's deformation shader to the main pass and turns the quads to face up
// (3D particles that bend like the level); a missing image leaves the system untextured.
rt::Ref<h3d::parts::Particles> fxParticles(Game& g, const char* image, bool deform = false);

// A point light of the power sequences under the level's 3D root at (x, y, z): black at first,
// with their short falloff.
rt::Ref<h3d::scene::PointLight> fxPointLight(Game& g, double x, double y, double z);

}  // namespace ent::fx
