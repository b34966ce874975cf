// Small helpers the shooter's monsters, bosses and effects share: textures and turns of every
// mesh of a model sprite, animations played with options, and the wait for an animation's firing
// frame on the entity's own queue.
#pragma once

#include <optional>

#include "ent/Entity.h"

namespace ent::s::kit {

// Every mesh of the entity's model takes the picture at `path` (nothing when it is missing).
void meshTexture(Entity& e, const char* path);
// Every mesh of the entity's model turned by (rx, ry, rz).
void meshRotate(Entity& e, double rx, double ry, double rz);
// Plays an animation with the given options (unset ones keep the defaults).
void play(Entity& e, const char* name, std::optional<bool> loop = std::nullopt, std::optional<double> speed = std::nullopt,
          rt::Callback<void()> onEnd = nullptr, std::optional<bool> smooth = std::nullopt);
// Runs `fire` once the sprite's current frame passes `fraction` of its frame count.
void atFrame(Entity& e, double fraction, rt::Callback<void()> fire);
// The sound at `path` played at the entity, when the pack holds it.
void sound(Entity* e, const char* path);
// The level's width in cells (W; 0 without a level).
double levelWidth(const Entity& e);

}  // namespace ent::s::kit
