/*
 * Builds a fixed frame of quads in clip space at construction and hands it to the screen-effect
 * base as its geometry. The pixel sizes are used just once, so a target of another size needs a
 * new Border.
 */
#include "h3d/pass/Border.h"

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/pass/BorderShader.h"
#include "h3d/prim/RawPrimitive.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::pass::Border, "h3d.pass.Border") {
    b.constructor<int, int, int>();
    b.method("dispose", &h3d::pass::Border::dispose);
}

namespace h3d::pass {

void Border::construct(int width, int height, int size) {
    Super::construct(rt::create<BorderShader>());
    prim::RawDesc d;
    d.vbuf = frame(width, height, size);
    // Two floats per vertex, x and y, to match what frame writes.
    d.stride = 2;
    d.quads = true;
    plan = rt::create<prim::RawPrimitive>(std::move(d));
    borderShader().color->set(1, 1, 1, 1);
}

BorderShader& Border::borderShader() const { return static_cast<BorderShader&>(*shader); }

std::vector<float> Border::frame(int width, int height, int size) {
    double w = width, h = height, s = size;
    std::vector<float> out;
    out.reserve(32);
    auto quad = [&](double x0, double y0, double x1, double y1) {
        for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
            // Pixels map to -1..1 with y turned upwards: for a width of 100, x = 1 gives -0.98,
            // while y = 0 gives 1 and y = h gives -1.
            out.push_back(float(x / w * 2 - 1));
            out.push_back(float(1 - y / h * 2));
        }
    };
    quad(0, 0, w, s);
    quad(0, 0, s, h);
    quad(0, h - s, w, h);
    quad(w - s, 0, w, h);
    return out;
}

void Border::dispose() {
    Super::dispose();
    if (plan) plan->dispose();
}

}  // namespace h3d::pass
