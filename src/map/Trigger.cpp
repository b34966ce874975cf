/*
 * Fills a trigger's rectangle and action, tests points against it and registers both for
 * reflection.
 */
#include "map/Trigger.h"

#include "rt/Reflect.h"

namespace map {

QV_REFLECT(map::Trigger, "map.Trigger") {
    b.constructor<int32_t, int32_t, int32_t, int32_t, rt::Ref<rt::EnumValue>>();
    b.field("x", &Trigger::x);
    b.field("y", &Trigger::y);
    b.field("width", &Trigger::width);
    b.field("height", &Trigger::height);
    b.field("action", &Trigger::action);
    b.method("hit", &Trigger::hit);
}

void Trigger::construct(int32_t x_, int32_t y_, int32_t w, int32_t h, rt::Ref<rt::EnumValue> a) {
    x = x_, y = y_, width = w, height = h;
    action = std::move(a);
}

// Far edges are excluded, so triggers side by side do not share a point: with x 3 and width 2,
// 4.99 is inside and 5 is not. A width of 0 holds nothing.
bool Trigger::hit(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }

}  // namespace map
