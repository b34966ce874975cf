/*
 * Runs a tween's callback and, once it returns true, erases the tween from the game's list.
 */
#include "logic/Tween.h"

#include <algorithm>

#include "game/Game.h"

namespace logic {

void Tween::update(double dt) {
    if (!step || !step(dt) || !Game::inst) return;
    auto& list = Game::inst->tweens;
    auto it = std::find(list.begin(), list.end(), rt::Ref<Tween>(this));
    if (it != list.end()) list.erase(it);
}

}  // namespace logic
