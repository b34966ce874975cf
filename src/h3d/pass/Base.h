// The root of the draw passes: a name and the render context it draws in.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Object.h"
#include "rt/String.h"

namespace h3d::scene {
class RenderContext;
}

namespace h3d::pass {

class Object;

class Base : public rt::Object {
    QV_CLASS(Base, rt::Object)
public:
    scene::RenderContext* ctx = nullptr;  // the renderer's context, which outlives its passes
    rt::String name;

    void construct(rt::String n) { name = std::move(n); }
    void setContext(scene::RenderContext* c) { ctx = c; }
    virtual void dispose() {}
    // Draws the records; returns them in drawing order.
    virtual pass::Object* draw(pass::Object* passes) { return passes; }
};

}  // namespace h3d::pass
