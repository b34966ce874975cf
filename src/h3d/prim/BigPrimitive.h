// Many small meshes merged into a few large GPU buffers: batches are appended into CPU staging
// lists (copied and transformed whole with add/addSub, or pushed value by value), and each full
// staging list becomes one vertex and index buffer pair, all pairs drawn in order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "h3d/prim/Primitive.h"

namespace h3d {
class Matrix;
}

namespace h3d::prim {

class BigPrimitive : public Primitive {
    QV_CLASS(BigPrimitive, Primitive)
public:
    // A flushed pair holds fewer vertices than this, unless one batch alone was larger.
    static constexpr int BATCH_VERTICES = 8192;

    bool isRaw = false;  // flushed vertex buffers get the RawFormat flag
    int stride = 0;      // values per vertex, 3 at least
    std::vector<rt::Ref<Buffer>> buffers;
    std::vector<rt::Ref<Indexes>> allIndexes;  // parallel to buffers
    // Parallel to buffers: the box of each pair's positions (the first three values of a vertex),
    // and whether render skips the pair (set by an owner that culls the pairs; none is by default).
    std::vector<rt::Ref<col::Bounds>> bufferBounds;
    std::vector<uint8_t> hiddenBuffers;
    // Runs of SECTION_TRIANGLES triangles of a flushed pair, in drawing order, with the box of
    // their vertices; parallel to buffers. With `cullSections` set, the drawing object draws only
    // the runs its camera sees (`renderCulled`): a large primitive of which a small part is on
    // screen (a strip of ground seen from near) no longer has every vertex transformed. Only for
    // geometry that no shader moves out of its box. An owner that culls the runs itself (with
    // margins for what its shaders move) marks them `hidden`, and render skips them.
    struct Section {
        float box[6];  // xMin, yMin, zMin, xMax, yMax, zMax
        int startTri, triCount;
        bool hidden = false;
    };
    static constexpr int SECTION_TRIANGLES = 128;
    std::vector<std::vector<Section>> sections;
    bool cullSections = false;
    // The staging lists: null until a batch begins, between flushes.
    std::unique_ptr<std::vector<float>> tmpBuf;
    std::unique_ptr<std::vector<uint16_t>> tmpIdx;
    rt::Ref<col::Bounds> bounds;
    int bufPos = 0;      // values written into tmpBuf
    int idxPos = 0;      // indexes written into tmpIdx
    int startIndex = 0;  // first vertex of the current batch in the staging list
    bool flushing = false;
    // A static primitive sizes its staging vertex list at begin (add/addSub fill it at once).
    bool isStatic = false;

    // One spare pair of staging lists shared by every big primitive, reused by the next begin.
    static inline std::unique_ptr<std::vector<float>> PREV_BUFFER;
    static inline std::unique_ptr<std::vector<uint16_t>> PREV_INDEX;

    ~BigPrimitive() override;
    // "Minimum stride = 3" below 3.
    void construct(int stride, bool isRaw = false);

    // Prepares the staging lists for a batch of v vertices and n indexes; flushes first when the
    // batch would take the staging list to 8192 vertices. "Too many vertices in begin()" from 65535.
    void begin(int v, int n);
    void pushVertexValue(double v);
    // i counts vertices from the start of the current batch.
    void pushIndex(int i);
    // Turns the staging lists into a GPU pair; staged vertices without indexes (or the reverse) are dropped.
    void flush();

    // addSub of whole lists; a negative stride is the primitive's.
    void add(std::span<const float> vertices, std::span<const uint16_t> indexes, double dx = 0, double dy = 0,
             double dz = 0, double rotation = 0, double scale = 1, int stride = -1);
    // Copies vertexCount vertices from startVertex and triCount triangles from startTri, moved by
    // matrix (row vectors) or else rotated about z, scaled and offset. The source layout is the
    // primitive's, possibly followed by values that are skipped. "only stride >= N allowed".
    void addSub(std::span<const float> vertices, std::span<const uint16_t> indexes, int startVertex, int startTri,
                int vertexCount, int triCount, double dx = 0, double dy = 0, double dz = 0, double rotation = 0,
                double scale = 1, int stride = -1, double deltaU = 0, double deltaV = 0, double color = 1,
                const Matrix* matrix = nullptr);

    int triCount() override;
    int vertexCount() const;
    rt::Ref<col::Bounds> getBounds() override;
    void render(Engine& engine) override;
    // Draws the sections of each pair that lie at least partly inside the view-projection m
    // (object to clip space), adjacent ones in one call.
    void renderCulled(Engine& engine, const Matrix& m);
    bool drawsOnce() override { return false; }
    void dispose() override;
    // "Cannot clear() BigPrimitive while it's flushing" from inside a flush.
    void clear();

    // Frees the spare staging lists.
    static void releaseSpares();

private:
    rt::Ref<col::Bounds> sectionBox_;

};

}  // namespace h3d::prim
