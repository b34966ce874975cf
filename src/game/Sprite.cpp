#include "game/Sprite.h"

#include "rt/Reflect.h"

QV_REFLECT(Sprite, "Sprite") {
    b.field("x", &Sprite::x);
    b.field("y", &Sprite::y);
    b.field("dir", &Sprite::dir);
    b.field("freezeFactor", &Sprite::freezeFactor);
    b.method("get_z", &Sprite::get_z);
}

void Sprite::construct(double x_, double y_) {
    x = x_;
    y = y_;
    freezeFactor = 1.0;
}
