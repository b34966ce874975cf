#include "game/Sprite3d.h"

#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/scene/Object.h"
#include "rt/Reflect.h"

QV_REFLECT(Sprite3d, "Sprite3d") {
    b.field("ray", &Sprite3d::ray);
    b.field("isFx", &Sprite3d::isFx);
}

Sprite3d::Sprite3d() = default;
Sprite3d::~Sprite3d() = default;

void Sprite3d::construct(const ent::EntityKind& k) {
    obj = rt::create<h3d::scene::Object>();
    Super::construct(k);
}

void Sprite3d::init() {}

rt::Ref<h3d::col::Bounds> Sprite3d::getBounds() {
    auto b = rt::create<h3d::col::Bounds>();
    b->xMin = x - 0.5, b->xMax = x + 0.5, b->yMin = y - 0.5, b->yMax = y + 0.5, b->zMin = get_z(), b->zMax = get_z() + 1;
    return b;
}

rt::Ref<h3d::Vector> Sprite3d::getScreenPos(double dx, double dy, double dz) { return Super::getScreenPos(dx, dy, dz); }
