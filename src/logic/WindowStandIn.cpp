/*
 * Closes a window on a confirm press through one of two polls: the callback that open() queues on
 * the game's event, or update() while the UI is paused. Both let one look pass first, so the
 * opening press does not count, and both clear the confirm flag when they take it. Either way ends
 * in remove().
 */
#include "logic/WindowStandIn.h"

#include "game/Game.h"
#include "game/Keys.h"
#include "game/WaitEvent.h"
#include "h2d/Sprite.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace logic {

QV_REFLECT(logic::WindowStandIn, "logic.WindowStandIn") {
    b.field("text", &WindowStandIn::text);
}

void WindowStandIn::construct(Game*, const rt::String& t, rt::Callback<void()> end) {
    Super::construct();
    text = t;
    onEnd = std::move(end);
}

void WindowStandIn::update(double) {
    if (closed || !game || !game->ui || !game->ui->isPaused() || isRemoved()) return;
    if (pausedFirst) {
        pausedFirst = false;
        return;
    }
    if (!game->keys || !game->keys->pressed.confirm) return;
    game->keys->pressed.confirm = false;
    // Holds the window alive until update() returns, whatever remove() releases; it hides the
    // member of the same name.
    rt::Ref<WindowStandIn> keep(this);
    remove();
}

void WindowStandIn::remove() {
    closed = true;
    Super::remove();
}

rt::Ref<WindowStandIn> WindowStandIn::open(Game* g, const rt::String& t, rt::Callback<void()> end) {
    auto w = rt::create<WindowStandIn>(g, t, std::move(end));
    if (g && g->event) {
        // The key that opened it is still down this frame: only a later press closes it.
        WindowStandIn* self = w.get();
        auto first = rt::create<rt::Cell<bool>>();
        first->value = true;
        g->event->waitUntil([self, first, w](double) {
            // Ends this poll when update() closed the window first.
            if (self->isRemoved()) return true;
            if (first->value) {
                first->value = false;
                return false;
            }
            if (!self->game || !self->game->keys || !self->game->keys->pressed.confirm) return false;
            self->game->keys->pressed.confirm = false;
            self->remove();
            return true;
        }, false);
    }
    return w;
}

}  // namespace logic
