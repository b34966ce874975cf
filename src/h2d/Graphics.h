// Vector shapes (filled polygons, rectangles, circles, outlines with mitred or bevelled joins)
// tessellated on the CPU into coloured triangles, uploaded once and drawn with one indexed draw
// per part; parts split between shapes so that 16-bit indexes always reach.
#pragma once

#include <cstdint>
#include <vector>

#include "h2d/Drawable.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "h3d/Indexes.h"

namespace h3d {
class Engine;
}

namespace h2d {

class GraphicsContent : public rt::Object {
    QV_CLASS(GraphicsContent, rt::Object)
public:
    struct Part {
        std::vector<float> buf;
        std::vector<uint16_t> idx;
        rt::Ref<h3d::Buffer> vbuf;
        rt::Ref<h3d::Indexes> ibuf;
    };
    std::vector<float> tmp;
    std::vector<uint16_t> index;
    std::vector<Part> buffers;
    rt::Ref<h3d::Buffer> buffer;
    rt::Ref<h3d::Indexes> indexes;

    ~GraphicsContent() override;
    void clear();
    void add(double x, double y, double u, double v, double r, double g, double b, double a);
    void addIndex(int i) { index.push_back(uint16_t(i)); }
    // Closes the current part once it holds 32768 vertices or more; true when it did.
    bool next();
    void alloc(h3d::Engine& engine);
    void render(h3d::Engine& engine);
    void dispose();
};

class Graphics : public Drawable {
    QV_CLASS(Graphics, Drawable)
public:
    struct GPoint {
        double x, y, r, g, b, a;
    };
    rt::Ref<GraphicsContent> content;
    std::vector<GPoint> tmpPoints;
    int pindex = 0;
    double curR = 0, curG = 0, curB = 0, curA = 0;
    double lineSize = 0;
    double lineR = 0, lineG = 0, lineB = 0, lineA = 0;
    bool doFill = false;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double ma = 0, mb = 0, mc = 0, md = 0, mx = 0, my = 0;
    rt::Ref<Tile> tile;
    double bevel = 0;

    void construct(const rt::Ref<Sprite>& parent = nullptr);
    void clear();
    void beginFill(int color = 0, double alpha = 1);
    void endFill();
    void lineStyle(double size = 0, int color = 0, double alpha = 1);
    void addVertex(double x, double y, double r, double g, double b, double a, double u = 0, double v = 0);
    void drawRect(double x, double y, double w, double h);
    void drawCircle(double cx, double cy, double radius, int nsegments = 0);
    // The next point of the current shape.
    void lineTo(double x, double y) { addPoint(x, y); }
    void flush();
    static bool isConvex(const std::vector<GPoint>& points);
    void sync(RenderContext& ctx) override;
    void draw(RenderContext& ctx) override;
    void onRemove() override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;

private:
    void addPoint(double x, double y);
    void flushFill(int start);
    void flushLine(int start);
};

}  // namespace h2d
