// The box: its boxes, the opening that sets the hero's flag, and the removal once any box was opened.
#include "ent/active/Box.h"

#include "ent/active/Chest.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::Box, "ent.active.Box") {
    b.field("item", &Box::item);
    b.field("waiting", &Box::waiting);
}

void Box::construct(const rt::String& item_, const rt::String& id_, double x, double y) {
    waiting = false;
    Active::construct(rt::String("Box"), x, y, id_, rt::Value());
    // A null name becomes "Something", so item is never null after construction.
    item = item_.isNull() ? rt::String("Something") : item_;
    collideBounds->set(-0.4, -0.6, 0.4, 0);
    sprite->set_currentSpeed(0);
}

void Box::activate(bool) {
    // Ignores its argument: bit 0 alone decides whether the box goes.
    if (game && game->state && game->state->heroFlags && (*game->state->heroFlags & 1)) Active::remove();
}

bool Box::heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
    // Nothing resets waiting after construction, so a second press is refused.
    if (waiting) return false;
    waiting = true;
    if (onStart) onStart();
    setActive(true);
    Chest::finish(*this, onEnd);
    // Set after setActive, since activate removes a box once this bit is on. The other bits stay:
    // 8 becomes 9.
    if (game && game->state) game->state->heroFlags = game->state->heroFlags.value_or(0) | 1;
    return true;
}

}  // namespace ent::active
