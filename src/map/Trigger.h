// A level trigger: a rectangle of cells with the action it carries (`Action`, game/Action.h),
// read from the level's variant row.
#pragma once

#include "game/Action.h"
#include "rt/ClassDecl.h"
#include "rt/Enum.h"

namespace map {

class Trigger : public rt::Object {
    QV_CLASS(Trigger, rt::Object)
public:
    int32_t x = 0, y = 0;  // left column, top row
    int32_t width = 0, height = 0;
    rt::Ref<rt::EnumValue> action;

    void construct(int32_t x, int32_t y, int32_t width, int32_t height, rt::Ref<rt::EnumValue> action);
    // Whether the point lies inside: x <= px < x + width, y <= py < y + height.
    bool hit(double px, double py) const;
    bool is(Action::Index i) const { return action && action->index == int(i); }
    // Parameter i of the action; null when absent.
    rt::Value param(size_t i) const { return action && i < action->params.size() ? action->params[i] : rt::Value(); }
};

}  // namespace map
