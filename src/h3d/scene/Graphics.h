// Coloured 3D lines drawn like a pen (moveTo, lineTo, lineStyle, setColor, clear): each segment is
// a quad of a big primitive that the line shader stretches between the segment's ends and widens
// to the line width in pixels. A second mode (is3D) builds flat polylines in planes of constant z
// with mitred joins instead. Box outlines an axis-aligned box and rebuilds its twelve segments
// only when the box changes.
#pragma once

#include <vector>

#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/LineShader.h"

namespace h3d::col {
class Bounds;
}

namespace h3d::scene {

class Graphics : public Mesh {
    QV_CLASS(Graphics, Mesh)
public:
    // A point of a polyline of the second mode, with its colour.
    struct GPoint {
        double x, y, z, r, g, b, a;
    };

    rt::Ref<prim::BigPrimitive> bprim;  // 12 values a vertex: position, segment vector, uv, colour
    double curX = 0, curY = 0, curZ = 0;
    double curR = 0, curG = 0, curB = 0, curA = 0;
    double lineSize = 0;  // pixels; the shader's own width applies until lineStyle sets one
    rt::Ref<shader::LineShader> lineShader;
    std::vector<GPoint> tmpPoints;
    bool is3D = false;

    void construct(const rt::Ref<Object>& parent = nullptr);

    // A size of 0 keeps the width; a new width applies to every segment of the object.
    void lineStyle(double size = 0, int color = 0, double alpha = 1);
    // color is 0xRRGGBB; an alpha byte in it is ignored.
    void setColor(int color, double alpha = 1);
    void moveTo(double x, double y, double z);
    void lineTo(double x, double y, double z);
    // Ends the polyline being built (second mode).
    void flush();
    // Removes every line (the pen, colour and width stay).
    void clear();

    void sync(SceneContext& ctx) override;
    void draw(SceneContext& ctx) override;
    // Out of the scene, the lines are dropped.
    void onRemove() override;

private:
    void flushLine();
};

class Box : public Graphics {
    QV_CLASS(Box, Graphics)
public:
    int color = 0;  // 0xAARRGGBB; the alpha byte is not used
    rt::Ref<col::Bounds> bounds;  // in local space; null is the unit cube centred on the origin
    // The box the current lines show; starts inverted so that the first sync builds.
    double prevXMin = 1e9, prevYMin = 1e9, prevZMin = 1e9;
    double prevXMax = -1e9, prevYMax = -1e9, prevZMax = -1e9;

    // Without depth, the box is drawn over everything (depth test Always).
    void construct(int color = int(0xFFFF0000u), const rt::Ref<col::Bounds>& bounds = nullptr, bool depth = true,
                   const rt::Ref<Object>& parent = nullptr);
    // A box is not hit by rays.
    hxd::IRef<col::Collider> getLocalCollider() override;
    void sync(SceneContext& ctx) override;
};

}  // namespace h3d::scene
