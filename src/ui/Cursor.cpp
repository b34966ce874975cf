/*
 * Plays the pointer's frames in an h2d::Anim child and moves that child, not the sprite itself, so
 * that the position its owner sets is left alone by the bounce.
 */
#include "ui/Cursor.h"

#include <cmath>

#include "h2d/Anim.h"
#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"

namespace ui {

QV_REFLECT(ui::Cursor, "ui.Cursor") {
    b.field("time", &Cursor::time);
    b.method("play", &Cursor::play);
}

Cursor::Cursor() = default;
Cursor::~Cursor() = default;

void Cursor::construct(const rt::Ref<h2d::Sprite>& parent) {
    Super::construct(parent);
    auto t = resTile("ui/cursor.png");
    int size = t->height > 0 ? t->height : 1;
    std::vector<rt::Ref<h2d::Tile>> frames;
    for (int x = 0; x + size <= t->width; x += size) frames.push_back(t->sub(x, 0, size, size, -15, -8));
    sub = rt::create<h2d::Anim>(frames, 15.0, rt::Ref<h2d::Sprite>(this));
    // At 20 / 3 offsetAt gives 0, the rest position; a clock of 0 would start at -2.
    time = 20.0 / 3;
}

void Cursor::play() { time = 20.0 / 3; }

int Cursor::offsetAt(double t) {
    double b = std::fmod(t * 0.3, 4.0);
    return int(b <= 2 ? b : 4 - b) - 2;
}

void Cursor::sync(h2d::RenderContext& ctx) {
    if (sub) sub->set_x(offsetAt(time));
    time += ctx.elapsedTime * 60;
    Super::sync(ctx);
}

}  // namespace ui
