// Many small images of one texture drawn with one draw call: elements in a linked list (drawing
// order), each a quad with its own position, optional rotation and scale, colour and tile, all
// rebuilt into one vertex buffer every frame (the buffer is reused while large enough).
#pragma once

#include <vector>

#include "h2d/Drawable.h"
#include "h2d/Tile.h"

namespace h3d {
class Buffer;
}

namespace h2d {

class SpriteBatch;

class BatchElement : public rt::Object {
    QV_CLASS(BatchElement, rt::Object)
public:
    double x = 0, y = 0;
    double scaleX = 0, scaleY = 0;
    double rotation = 0;
    double r = 0, g = 0, b = 0, a = 0;
    rt::Ref<Tile> t;
    bool visible = false;
    SpriteBatch* batch = nullptr;  // owner, non-owning
    BatchElement* prev = nullptr;  // the list owns each element through its predecessor's next
    rt::Ref<BatchElement> next;

    void construct(rt::Ref<Tile> t);
    // Elapsed seconds; false removes the element.
    virtual bool update(double et) { return true; }
    void remove();
};

// An element that moves by its velocity, gravity and a per-sixtieth-of-a-second friction.
class BasicElement : public BatchElement {
    QV_CLASS(BasicElement, BatchElement)
public:
    double vx = 0, vy = 0, friction = 0, gravity = 0;
    void construct(rt::Ref<Tile> t);
    bool update(double et) override;
};

class SpriteBatch : public Drawable {
    QV_CLASS(SpriteBatch, Drawable)
public:
    rt::Ref<Tile> tile;
    bool hasRotationScale = false;
    bool hasUpdate = false;
    rt::Ref<BatchElement> first;
    BatchElement* last = nullptr;
    std::vector<float> tmpBuf;
    rt::Ref<h3d::Buffer> buffer;
    int bufferVertices = 0;

    void construct(rt::Ref<Tile> tile, const rt::Ref<Sprite>& parent = nullptr);
    ~SpriteBatch() override;
    rt::Ref<BatchElement> add(rt::Ref<BatchElement> e, bool before = false);
    rt::Ref<BatchElement> alloc(rt::Ref<Tile> t);
    void remove(BatchElement* e);
    void clear();
    void sync(RenderContext& ctx) override;
    // Rebuilds the vertices (4 per visible element) and uploads them.
    void flush();
    void draw(RenderContext& ctx) override;
    void drawWith(RenderContext& ctx, Drawable& obj);
    void onRemove() override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;

private:
    void fillVertices();
};

}  // namespace h2d
