/*
 * Builds the layers of the arena under one root, background first and frame last, and shakes or
 * replaces them. The tiles are centred on the root's x, so the owner places the whole arena by
 * moving the root.
 */
#include "ui/vq/Scene.h"

#include <cmath>

#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Sprite.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"

namespace ui::vq {

QV_REFLECT(ui::vq::Scene, "ui.vq.Scene") {
    b.method("swapBg", &Scene::swapBg);
    b.method("shakeArena", &Scene::shakeArena);
}

namespace {

// Works on a clone, so the source tile keeps its own offsets.
rt::Ref<h2d::Tile> sceneTile(const rt::Ref<h2d::Tile>& src) {
    auto t = src->clone();
    t->dx -= int(t->width * 0.5);
    t->dy -= 3;
    return t;
}

}  // namespace

void Scene::construct() {
    root = rt::create<h2d::Sprite>();
    auto bgTile = sceneTile(resTile("ui/pquest/sceneBG.png"));
    bg = rt::create<h2d::Bitmap>(bgTile, root);
    arena = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, 0, 0, 0), root);
    auto f = resTile("ui/pquest/frame.png")->clone();
    f->dx -= int(f->width * 0.5);
    f->dy += resTile("ui/pquest/sceneBG.png")->height - 15;
    frame = rt::create<h2d::Bitmap>(f, root);
}

void Scene::swapBg(const rt::Ref<h2d::Tile>& t) {
    auto tile = sceneTile(t);
    bg->remove();
    bg = rt::create<h2d::Bitmap>(tile);
    // Index 0 keeps the new background behind the arena and the frame.
    root->addChildAt(bg, 0);
}

// The strength shrinks by the factor `k` per unit of dt until it is below 1; 3 with 0.95 takes
// about 22 steps. The last step restores the starting position exactly.
void Scene::shakeArena(double s, double k) {
    double ox = arena->x, oy = arena->y;
    auto a = std::make_shared<double>(s);
    rt::Ref<Scene> self(this);
    Game::inst->event->waitUntil([self, a, ox, oy, k](double dt) {
        if (*a < 1) {
            self->arena->setPos(ox, oy);
            self->bg->setPos(ox, oy);
            return true;
        }
        double x = std::trunc(hxd::Math::srand(*a) + ox), y = std::trunc(hxd::Math::srand(*a) + oy);
        self->arena->setPos(x, y);
        self->bg->setPos(x, y);
        *a *= std::pow(k, dt);
        return false;
    });
}

}  // namespace ui::vq
