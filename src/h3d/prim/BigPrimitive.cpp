/*
 * Collects batches of vertices and 16-bit indexes in CPU lists and turns them into GPU buffer
 * pairs, which are then drawn whole or in runs of triangles. A batch starts with begin, which may
 * flush what is already staged and so reset the write positions; vertices and indexes are appended
 * after that. Each flush also records bounding boxes per section and per pair, which the two
 * render methods and outside owners use for culling. The per-pair lists grow together in flush and
 * are emptied together in clear, so one index addresses the same pair in each of them. Emptied
 * staging lists are kept as a static spare that the next begin of another instance can pick up.
 */
#include "h3d/prim/BigPrimitive.h"

#include <cmath>
#include <string>

#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/Indexes.h"
#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::prim {

namespace bigprim_detail {
namespace {

// The list becomes the spare when there is none or the spare is shorter; else it is freed.
template <class T>
void offerSpare(std::unique_ptr<std::vector<T>>& list, std::unique_ptr<std::vector<T>>& spare) {
    if (!list) return;
    // After the move list is null and the reset below does nothing; without the move, the reset
    // frees it. Keeping the longer list saves later batches from growing theirs.
    if (!spare || spare->size() < list->size()) spare = std::move(list);
    list.reset();
}

}  // namespace
}  // namespace bigprim_detail

BigPrimitive::~BigPrimitive() = default;

void BigPrimitive::construct(int stride_, bool isRaw_) {
    Super::construct();
    isStatic = true;
    startIndex = bufPos = idxPos = 0;
    isRaw = isRaw_;
    bounds = rt::create<col::Bounds>();
    stride = stride_;
    if (stride < 3) rt::throwError("Minimum stride = 3");
}

// Reserves room without writing anything. Callers must read startIndex and bufPos after this call,
// since a flush inside it sets both back to zero.
void BigPrimitive::begin(int v, int n) {
    startIndex = bufPos / stride;
    int size = BATCH_VERTICES;
    if (startIndex + v >= BATCH_VERTICES) {
        // The first pass flushes, so startIndex is 0 from then on and only v counts. With 500
        // vertices staged and v = 10000, 10500 passes the limit of 8192, size becomes 16384, and
        // 10000 then fits. The vertex limit keeps a single batch within what 16-bit indexes can
        // address.
        do {
            if (v >= 65535) rt::throwError("Too many vertices in begin()");
            size *= 2;
            flush();
        } while (startIndex + v >= size);
    }
    if (!tmpBuf) {
        // Moving the spare out leaves the static pointer null, so two primitives never write to
        // the same list.
        tmpBuf = PREV_BUFFER ? std::move(PREV_BUFFER) : std::make_unique<std::vector<float>>();
        if (isStatic && tmpBuf->size() < size_t(size) * size_t(stride)) tmpBuf->resize(size_t(size) * size_t(stride));
    }
    if (!tmpIdx) tmpIdx = PREV_INDEX ? std::move(PREV_INDEX) : std::make_unique<std::vector<uint16_t>>();
    // A negative n counts as no indexes. The list length doubles until it fits: from empty, a need
    // of 3000 gives 1024, 2048, then 4096.
    size_t need = size_t(idxPos) + size_t(n > 0 ? n : 0);
    if (tmpIdx->size() < need) {
        size_t len = tmpIdx->empty() ? 1024 : tmpIdx->size();
        while (len < need) len *= 2;
        tmpIdx->resize(len);
    }
}

void BigPrimitive::pushVertexValue(double v) {
    if (!tmpBuf) tmpBuf = std::make_unique<std::vector<float>>();
    // The list size is capacity and bufPos is the fill level, so growing keeps the written values
    // and leaves unused room behind them.
    if (size_t(bufPos) >= tmpBuf->size()) tmpBuf->resize(tmpBuf->empty() ? 1024 : tmpBuf->size() * 2);
    (*tmpBuf)[size_t(bufPos++)] = float(v);
}

// Batches share one vertex list, so the index is shifted by the batch's first vertex: with
// startIndex 100, index 2 is stored as 102.
void BigPrimitive::pushIndex(int i) {
    if (!tmpIdx) tmpIdx = std::make_unique<std::vector<uint16_t>>();
    if (size_t(idxPos) >= tmpIdx->size()) tmpIdx->resize(tmpIdx->empty() ? 1024 : tmpIdx->size() * 2);
    (*tmpIdx)[size_t(idxPos++)] = uint16_t(i + startIndex);
}

void BigPrimitive::flush() {
    if (!tmpBuf) return;
    if (bufPos > 0 && idxPos > 0) {
        flushing = true;
        // The destructor clears the flag even when an upload throws; otherwise clear would refuse
        // to run from then on.
        struct Reset {
            bool& f;
            ~Reset() { f = false; }
        } reset{flushing};
        int vertices = bufPos / stride;
        auto b = rt::create<Buffer>(vertices, stride);
        if (isRaw) b->flags |= bit(BufferFlag::RawFormat);
        b->uploadVector(std::span<const float>(*tmpBuf), 0, vertices);
        buffers.push_back(b);
        allIndexes.push_back(Indexes::alloc(std::span<const uint16_t>(*tmpIdx), 0, idxPos));
        auto& secs = sections.emplace_back();
        int tris = idxPos / 3;
        // The last run takes the remainder: 300 triangles give runs of 128, 128 and 44, starting
        // at triangles 0, 128 and 256.
        for (int t = 0; t < tris; t += SECTION_TRIANGLES) {
            // The box starts inverted so that the first vertex replaces both its minimum and its
            // maximum.
            Section sec{{3e38f, 3e38f, 3e38f, -3e38f, -3e38f, -3e38f}, t, std::min(SECTION_TRIANGLES, tris - t)};
            for (int i = t * 3; i < (t + sec.triCount) * 3; i++) {
                // Vertices are read back through the staged indexes, so each index must point at a
                // vertex already in the list.
                const float* v = tmpBuf->data() + size_t((*tmpIdx)[size_t(i)]) * size_t(stride);
                for (int k = 0; k < 3; k++) {
                    sec.box[k] = std::min(sec.box[k], v[k]);
                    sec.box[k + 3] = std::max(sec.box[k + 3], v[k]);
                }
            }
            secs.push_back(sec);
        }
        // The pair's box, for an owner that culls whole pairs: the sections' boxes together.
        auto box = rt::create<col::Bounds>();
        // Two opposite corners are enough here because the section boxes are axis-aligned in the
        // same space as the pair's box.
        for (const Section& sec : secs) {
            box->addPoint(sec.box[0], sec.box[1], sec.box[2]);
            box->addPoint(sec.box[3], sec.box[4], sec.box[5]);
        }
        bufferBounds.push_back(box);
        hiddenBuffers.push_back(0);
    }
    // The lists go last, since both the uploads and the section boxes read from them.
    bigprim_detail::offerSpare(tmpBuf, PREV_BUFFER);
    if (tmpIdx) bigprim_detail::offerSpare(tmpIdx, PREV_INDEX);
    // Also reached when staged data was dropped, so the next batch starts from vertex 0 either
    // way.
    bufPos = idxPos = startIndex = 0;
}

void BigPrimitive::add(std::span<const float> vertices, std::span<const uint16_t> indexes_, double dx, double dy,
                       double dz, double rotation, double scale, int srcStride) {
    int st = srcStride < 0 ? stride : srcStride;
    if (st < stride) rt::throwError(rt::String("only stride >= " + std::to_string(stride) + " allowed"));
    addSub(vertices, indexes_, 0, 0, int(vertices.size()) / st, int(indexes_.size()) / 3, dx, dy, dz, rotation, scale,
           srcStride);
}

void BigPrimitive::addSub(std::span<const float> buf, std::span<const uint16_t> idx, int startVertex, int startTri,
                          int nvert, int triCount, double dx, double dy, double dz, double rotation, double scale,
                          int srcStride, double deltaU, double deltaV, double color, const Matrix* m) {
    if (srcStride < 0) srcStride = stride;
    if (srcStride < stride) rt::throwError(rt::String("only stride >= " + std::to_string(stride) + " allowed"));
    // The source is outside data: a range past its end is refused rather than read.
    if (startVertex < 0 || nvert < 0 || size_t(startVertex + nvert) * size_t(srcStride) > buf.size() ||
        startTri < 0 || triCount < 0 || size_t(startTri + triCount) * 3 > idx.size())
        rt::throwError("Outside of source buffers");
    // May flush, so the start vertex and the write position are taken only afterwards.
    begin(nvert, triCount * 3);
    int start = startIndex;
    // Checked writes: the list of a non-static primitive is not pre-sized by begin.
    size_t end = size_t(bufPos) + size_t(nvert) * size_t(stride);
    if (tmpBuf->size() < end) tmpBuf->resize(end);
    // Taken after the resize above, which could move the storage and leave an earlier pointer
    // dangling.
    float* out = tmpBuf->data() + bufPos;
    double cr = std::cos(rotation), sr = std::sin(rotation);
    for (int k = 0; k < nvert; k++) {
        const float* s = buf.data() + size_t(startVertex + k) * size_t(srcStride);
        double x = s[0], y = s[1], z = s[2];
        double px, py, pz;
        if (m) {
            px = x * m->_11 + y * m->_21 + z * m->_31 + m->_41;
            py = x * m->_12 + y * m->_22 + z * m->_32 + m->_42;
            pz = x * m->_13 + y * m->_23 + z * m->_33 + m->_43;
        } else {
            px = dx + scale * (x * cr - y * sr);
            py = dy + scale * (x * sr + y * cr);
            pz = dz + scale * z;
        }
        *out++ = float(px), *out++ = float(py), *out++ = float(pz);
        bounds->addPoint(px, py, pz);
        int p = 3;
        // From six values per vertex on, values 3 to 5 are treated as a normal, which turns with
        // the vertex but takes no translation.
        if (stride >= 6) {
            double nx = s[3], ny = s[4], nz = s[5];
            double tx, ty, tz;
            if (m) {
                tx = nx * m->_11 + ny * m->_21 + nz * m->_31;
                ty = nx * m->_12 + ny * m->_22 + nz * m->_32;
                tz = nx * m->_13 + ny * m->_23 + nz * m->_33;
                double len = tx * tx + ty * ty + tz * tz;
                // A normal flattened by the matrix becomes zero instead of being divided by a
                // length near zero.
                if (len < 1e-10) {
                    tx = ty = tz = 0;
                } else {
                    double inv = 1 / std::sqrt(len);
                    tx *= inv, ty *= inv, tz *= inv;
                }
            } else {
                // The scale is left out because the rotation alone keeps the normal's length.
                tx = nx * cr - ny * sr;
                ty = nx * sr + ny * cr;
                tz = nz;
            }
            *out++ = float(tx), *out++ = float(ty), *out++ = float(tz);
            p = 6;
        }
        // p is the read position after position and normal. At stride 4 or 7 one texture value
        // follows; at 5 or from 8 up there are two. At stride 11, p goes from 6 to 8 after the
        // pair and to 11 after the three values multiplied by color, which leaves nothing to copy.
        switch (stride) {
        case 3:
        case 6:
            break;
        case 4:
        case 7:
            *out++ = float(s[p] + deltaU);
            break;
        default:
            *out++ = float(s[p] + deltaU);
            *out++ = float(s[p + 1] + deltaV);
            p += 2;
            if (stride >= 11) {
                for (int c = 0; c < 3; c++) *out++ = float(s[p++] * color);
            }
            for (int c = p; c < stride; c++) *out++ = s[c];
            break;
        }
    }
    bufPos = int(end);
    // Source indexes count from the start of the source list, so they are rebased: with
    // startVertex 10 and start 100, source index 12 becomes 102. An index below startVertex would
    // land in an earlier batch.
    for (int i = 0; i < triCount * 3; i++) (*tmpIdx)[size_t(idxPos++)] = uint16_t(idx[size_t(startTri * 3 + i)] + start - startVertex);
}

int BigPrimitive::triCount() {
    // Counts staged indexes as well as flushed ones, so the total is right before the first flush
    // too.
    int n = idxPos;
    for (auto& i : allIndexes) n += i->count;
    return n / 3;
}

int BigPrimitive::vertexCount() const {
    int n = bufPos / stride;
    for (auto& b : buffers) n += b->totalVertices();
    return n;
}

rt::Ref<col::Bounds> BigPrimitive::getBounds() { return bounds; }

void BigPrimitive::render(Engine& engine) {
    // Staged geometry is uploaded on first draw, so the owner need not flush after its last batch.
    if (tmpBuf) flush();
    for (size_t i = 0; i < buffers.size(); i++) {
        if (hiddenBuffers[i]) continue;
        int from = 0, count = 0;  // the run of shown sections not drawn yet
        // Stays true when no section is hidden, and the pair then goes out in one call without a
        // range. With runs of 128, 128 and 44 triangles and the middle one hidden, the calls are 0
        // for 128 and 256 for 44.
        bool whole = true;
        if (i < sections.size())
            for (const Section& sec : sections[i]) {
                if (!sec.hidden) {
                    if (count == 0) from = sec.startTri;
                    count += sec.triCount;
                    continue;
                }
                whole = false;
                if (count) engine.renderIndexed(buffers[i].get(), allIndexes[i].get(), from, count);
                count = 0;
            }
        if (whole)
            engine.renderIndexed(buffers[i].get(), allIndexes[i].get());
        else if (count)
            engine.renderIndexed(buffers[i].get(), allIndexes[i].get(), from, count);
    }
}

// Tests each section against m and ignores the hidden marks of sections, though hidden pairs are
// still skipped. Neighbouring visible sections are contiguous in the index buffer, so their counts
// add up to one range.
void BigPrimitive::renderCulled(Engine& engine, const Matrix& m) {
    if (tmpBuf) flush();
    // One box is kept and overwritten for each section, which avoids an allocation per test.
    if (!sectionBox_) sectionBox_ = rt::create<col::Bounds>();
    col::Bounds& box = *sectionBox_;
    for (size_t i = 0; i < buffers.size(); i++) {
        if (hiddenBuffers[i]) continue;
        if (i >= sections.size()) {
            engine.renderIndexed(buffers[i].get(), allIndexes[i].get());
            continue;
        }
        int from = 0, count = 0;  // the run of visible sections not drawn yet
        for (const Section& sec : sections[i]) {
            box.xMin = sec.box[0], box.yMin = sec.box[1], box.zMin = sec.box[2];
            box.xMax = sec.box[3], box.yMax = sec.box[4], box.zMax = sec.box[5];
            if (box.inFrustum(m)) {
                if (count == 0) from = sec.startTri;
                count += sec.triCount;
                continue;
            }
            if (count) engine.renderIndexed(buffers[i].get(), allIndexes[i].get(), from, count);
            count = 0;
        }
        if (count) engine.renderIndexed(buffers[i].get(), allIndexes[i].get(), from, count);
    }
}

void BigPrimitive::dispose() { clear(); }

void BigPrimitive::clear() {
    // Clearing in the middle of a flush would free the staging lists and pair lists that the flush
    // is still using.
    if (flushing) rt::throwError("Cannot clear() BigPrimitive while it's flushing");
    bounds->empty();
    for (auto& b : buffers) b->dispose();
    for (auto& i : allIndexes) i->dispose();
    buffers.clear();
    allIndexes.clear();
    bufferBounds.clear();
    hiddenBuffers.clear();
    sections.clear();
    bufPos = idxPos = 0;
    // Staged data is discarded here, and its lists are freed rather than offered as the spare.
    tmpBuf.reset();
    tmpIdx.reset();
}

// Static lists outlive every primitive, so their memory stays held until it is reused or released
// here.
void BigPrimitive::releaseSpares() {
    PREV_BUFFER.reset();
    PREV_INDEX.reset();
}

}  // namespace h3d::prim

QV_REFLECT(h3d::prim::BigPrimitive, "h3d.prim.BigPrimitive") {
    using P = h3d::prim::BigPrimitive;
    b.constructor<int, bool>();
    b.field("isRaw", &P::isRaw).field("stride", &P::stride).field("isStatic", &P::isStatic);
    b.field("bufPos", &P::bufPos).field("idxPos", &P::idxPos).field("startIndex", &P::startIndex);
    b.method("begin", &P::begin);
    b.method("pushVertexValue", &P::pushVertexValue);
    b.method("pushIndex", &P::pushIndex);
    b.method("flush", &P::flush);
    b.method("vertexCount", &P::vertexCount);
    b.method("clear", &P::clear);
}
