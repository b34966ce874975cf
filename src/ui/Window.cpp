/*
 * Ties a window's life to two places, the HUD's window list and its scene. Construction enters
 * both through `add`; `remove` leaves both, then runs the end callback. `isRemoved` looks only at
 * the container's parent, not at the list.
 */
#include "ui/Window.h"

#include <algorithm>

#include "game/Game.h"
#include "h2d/Scene.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::Window, "ui.Window") {
    b.field("cont", &Window::cont);
    b.field("onEnd", &Window::onEnd);
    b.field("allowPause", &Window::allowPause);
    b.field("width", &Window::width);
    b.field("height", &Window::height);
    b.field("lockHero", &Window::lockHero);
    b.field("lockEntities", &Window::lockEntities);
    b.method("add", &Window::add);
    b.method("remove", &Window::remove);
    b.method("update", &Window::update);
    b.method("isRemoved", &Window::isRemoved);
    b.property("x", &Window::get_x, &Window::set_x);
    b.property("y", &Window::get_y, &Window::set_y);
}

void Window::construct() {
    lockHero = true;
    lockEntities = false;
    allowPause = false;
    game = Game::inst.get();
    cont = rt::create<h2d::Sprite>();
    // Comes last because `add` needs `game` and `cont`, and may set allowPause, which the default
    // above would overwrite.
    add();
}

void Window::add() {
    UI* hud = game ? game->ui.get() : nullptr;
    if (!hud) rt::throwError(rt::Value(rt::String("Null access")));
    hud->windows.push_back(rt::Ref<Window>(this));
    hud->s2d->add(cont, 0);
    if (hud->isPaused()) {
        allowPause = true;
        hud->s2d->add(cont, 2);
    }
}

void Window::remove() {
    rt::Ref<Window> keep(this);  // the window list may hold the last reference
    if (cont && cont->parent) cont->parent->removeChild(cont);
    // Unlike `add`, this accepts a missing game or HUD: the callback below still runs.
    if (game && game->ui) {
        auto& w = game->ui->windows;
        auto it = std::find_if(w.begin(), w.end(), [this](const rt::Ref<Window>& x) { return x.get() == this; });
        // Erasing shifts later windows down one place, which matters to a loop over this list that
        // calls `remove`.
        if (it != w.end()) w.erase(it);
    }
    if (onEnd) {
        // Emptied before the call, so a callback that calls `remove` again is not run twice.
        auto f = std::move(onEnd);
        onEnd = nullptr;
        f();
    }
}

bool Window::isRemoved() const { return !cont || !cont->parent; }
double Window::get_x() const { return cont->x; }
double Window::get_y() const { return cont->y; }
double Window::set_x(double v) {
    cont->set_x(v);
    return v;
}
double Window::set_y(double v) {
    cont->set_y(v);
    return v;
}

}  // namespace ui
