#include "logic/WindowStandIn.h"

#include <algorithm>

#include "game/Game.h"
#include "game/Keys.h"
#include "game/WaitEvent.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace logic {

QV_REFLECT(logic::WindowStandIn, "logic.WindowStandIn") {
    b.field("text", &WindowStandIn::text);
    b.method("remove", &WindowStandIn::remove);
}

void WindowStandIn::construct(Game* g, const rt::String& t, rt::Callback<void()> end) {
    game = g;
    text = t;
    onEnd = std::move(end);
    if (game && game->ui) game->ui->windows.push_back(rt::Ref<rt::Object>(this));
}

rt::Ref<WindowStandIn> WindowStandIn::open(Game* g, const rt::String& t, rt::Callback<void()> end) {
    auto w = rt::create<WindowStandIn>(g, t, std::move(end));
    if (g && g->event) {
        // The key that opened it is still down this frame: only a later press closes it.
        WindowStandIn* self = w.get();
        auto first = rt::create<rt::Cell<bool>>();
        first->value = true;
        g->event->waitUntil([self, first, w](double) {
            if (self->closed) return true;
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

void WindowStandIn::remove() {
    if (closed) return;
    closed = true;
    if (game && game->ui) {
        auto& ws = game->ui->windows;
        ws.erase(std::remove_if(ws.begin(), ws.end(), [this](const rt::Ref<rt::Object>& o) { return o.get() == this; }),
                 ws.end());
    }
    auto end = std::move(onEnd);
    onEnd = nullptr;
    if (end) end();
}

}  // namespace logic
