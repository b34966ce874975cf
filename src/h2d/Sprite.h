// The node of the 2D scene graph: an ordered list of children (index 0 drawn first), a local
// transform (position, scale, rotation), visibility and an alpha factor. The absolute transform is
// cached and recomputed lazily while posChanged is set; once per frame the scene root syncs the
// tree and then draws it through its render context.
#pragma once

#include <vector>

#include "h2d/filter/Filter.h"
#include "rt/ClassDecl.h"
#include "rt/String.h"

namespace h2d {

namespace col {
class Bounds;
class Point;
class Matrix;
}  // namespace col

class RenderContext;
class Scene;
class Tile;

class Sprite : public rt::Object {
    QV_CLASS(Sprite, rt::Object)
public:
    // Owned; a node belongs to at most one parent.
    std::vector<rt::Ref<Sprite>> children;
    // The enclosing container told of content changes; copied from the parent when added.
    Sprite* parentContainer = nullptr;
    Sprite* parent = nullptr;  // non-owning; cleared by the parent when it lets this node go
    // The transform: read freely, write through the setters so that posChanged follows.
    double x = 0, y = 0;
    double scaleX = 0, scaleY = 0;
    double rotation = 0;  // radians
    bool visible = false;
    rt::String name;
    double alpha = 0;
    // Post-process of the whole subtree: drawn into a texture, passed through the filter, shown.
    // Write it through set_filter, which binds and unbinds it while the node is in a scene.
    rt::Ref<filter::Filter> filter;
    // The absolute transform: a local point (px, py) lies at
    // (absX + px * matA + py * matC, absY + px * matB + py * matD) in scene space.
    double matA = 0, matB = 0, matC = 0, matD = 0;
    double absX = 0, absY = 0;
    bool posChanged = false;
    bool allocated = false;  // hangs under a live scene (between onAdd and onRemove)
    int lastFrame = 0;

    void construct(const rt::Ref<Sprite>& parent = nullptr);
    ~Sprite() override;

    void set_x(double v) { x = v, posChanged = true; }
    void set_y(double v) { y = v, posChanged = true; }
    void set_scaleX(double v) { scaleX = v, posChanged = true; }
    void set_scaleY(double v) { scaleY = v, posChanged = true; }
    void set_rotation(double v) { rotation = v, posChanged = true; }
    void setPos(double px, double py) { x = px, y = py, posChanged = true; }
    void setScale(double s) { scaleX = scaleY = s, posChanged = true; }
    void set_visible(bool v) { visible = v; }
    rt::Ref<filter::Filter> set_filter(const rt::Ref<filter::Filter>& f);

    // Tree. addChildAt clamps pos to 0..children.size() and fails with "Recursive addChild" when s
    // is this node or one of its ancestors (the tree is then unchanged).
    virtual void addChild(const rt::Ref<Sprite>& s);
    virtual void addChildAt(const rt::Ref<Sprite>& s, int pos);
    virtual void removeChild(const rt::Ref<Sprite>& s);
    virtual void onParentChanged();
    virtual void onAdd();
    virtual void onRemove();
    void removeChildren();
    void remove();
    int getChildIndex(const Sprite* s) const;
    int numChildren() const { return int(children.size()); }
    rt::Ref<Sprite> getChildAt(int i) const {
        return i >= 0 && i < int(children.size()) ? children[size_t(i)] : nullptr;
    }
    void setParentContainer(Sprite* c);
    virtual void contentChanged(Sprite* s) {}
    // The root when it is a scene, else null.
    Scene* getScene();
    rt::String toString() const override;

    // Transform and coordinates.
    virtual void calcAbsPos();
    // Makes the whole ancestor chain's transforms fresh, root first.
    void syncPos();
    rt::Ref<col::Point> localToGlobal(rt::Ref<col::Point> pt = nullptr);
    rt::Ref<col::Point> globalToLocal(rt::Ref<col::Point> pt);
    // A scene point in local units through the inverse of the transform as last computed (no sync).
    void sceneToLocal(double& x, double& y) const;
    void getMatrix(col::Matrix& m) const;

    // Bounds in scene space (relativeTo null) or in relativeTo's local space; a node with nothing
    // to show gives a zero-sized box at its origin.
    rt::Ref<col::Bounds> getBounds(Sprite* relativeTo = nullptr, rt::Ref<col::Bounds> out = nullptr);
    // The extent relative to the node's own position in its parent.
    rt::Ref<col::Bounds> getSize(rt::Ref<col::Bounds> out = nullptr);
    virtual void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize);
    // Extends out by the local rectangle (dx, dy, w, h) seen from relativeTo.
    void addBounds(Sprite* relativeTo, col::Bounds& out, double dx, double dy, double w, double h);

    // Per frame.
    virtual void sync(RenderContext& ctx);
    virtual void drawRec(RenderContext& ctx);
    virtual void draw(RenderContext& ctx) {}
    virtual void emitTile(RenderContext& ctx, Tile* tile);

protected:
    // calcAbsPos, then the direct children are told to recompute theirs.
    void refreshAbsPos();
    // The drawing of a sprite: alpha, own draw and children in the context's order.
    void drawSelfAndChildren(RenderContext& ctx);
    // Draws the node and its children into a texture of their visible area, through the filter,
    // and shows what the filter gives back.
    void drawFilters(RenderContext& ctx);
    // Restricts a box of this node's local space to what the current target can show.
    void clipBounds(RenderContext& ctx, col::Bounds& bounds);
};

}  // namespace h2d
