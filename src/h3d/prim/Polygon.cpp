/*
 * Keeps geometry as separate point lists on the CPU and interleaves them into one vertex buffer
 * when Primitive::render finds none. Edits such as addNormals, unindex, translate and scale touch
 * the lists alone, so they reach the screen at the next alloc and belong before the first draw or
 * before a dispose. The lists run in parallel: entry k of normals, uvs and colors describes point
 * k.
 */
#include "h3d/prim/Polygon.h"

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/Polygon.h"
#include "rt/Reflect.h"

namespace h3d::prim {

void Polygon::construct(Points pts, std::optional<std::vector<uint16_t>> indices) {
    points = std::move(pts);
    idx = std::move(indices);
    // Starts at 1 because scale multiplies into it: calls with 2 and 3 leave 6.
    scaled = 1;
}

// Must agree with what vertexData pushes for a point: 3 floats for a position alone, 8 with
// normals and uvs, 11 with all lists.
int Polygon::stride() const {
    return 3 + (normals ? 3 : 0) + (uvs ? 2 : 0) + (colors ? 3 : 0);
}

std::vector<float> Polygon::vertexData() const {
    std::vector<float> v;
    v.reserve(points.size() * size_t(stride()));
    for (size_t k = 0; k < points.size(); k++) {
        const col::Point& p = *points[k];
        v.insert(v.end(), {float(p.x), float(p.y), float(p.z)});
        if (normals) {
            const col::Point& n = *(*normals)[k];
            v.insert(v.end(), {float(n.x), float(n.y), float(n.z)});
        }
        if (uvs) {
            const UV& t = *(*uvs)[k];
            v.insert(v.end(), {float(t.u), float(t.v)});
        }
        if (colors) {
            const col::Point& c = *(*colors)[k];
            v.insert(v.end(), {float(c.x), float(c.y), float(c.z)});
        }
    }
    return v;
}

void Polygon::alloc(Engine*) {
    dispose();
    std::vector<float> v = vertexData();
    int bits = 0;
    // Without an index list the buffer is flagged as a triangle list, which Primitive::render
    // draws through the shared triangle indexes.
    if (!idx) bits |= bit(BufferFlag::Triangles);
    if (!normals) bits |= bit(BufferFlag::RawFormat);
    int s = stride();
    int vertices = int(points.size());
    buffer = rt::createEmpty<Buffer>();
    buffer->constructBits(vertices, s, bits);
    buffer->uploadVector(v, 0, vertices);
    if (idx) indexes = Indexes::alloc(*idx);
}

// Before the first alloc there are no buffers to count, so the lists answer: 36 indexes give 12.
int Polygon::triCount() {
    int n = Super::triCount();
    if (n != 0) return n;
    return int(idx ? idx->size() : points.size()) / 3;
}

rt::Ref<col::Bounds> Polygon::getBounds() {
    auto b = rt::create<col::Bounds>();
    for (auto& p : points) b->addPoint(p->x, p->y, p->z);
    return b;
}

// Hands over a float copy of the positions, so later moves of the points do not reach a collider
// already made.
hxd::IRef<col::Collider> Polygon::getCollider() {
    std::vector<float> v;
    v.reserve(points.size() * 3);
    for (auto& p : points) v.insert(v.end(), {float(p->x), float(p->y), float(p->z)});
    auto c = rt::create<col::Polygon>();
    // Without an index list every three points make a triangle, as when drawn.
    std::vector<uint16_t> order;
    if (!idx)
        for (size_t i = 0; i < points.size(); i++) order.push_back(uint16_t(i));
    c->addBuffers(v, idx ? *idx : order, 3);
    return hxd::IRef<col::Collider>(c.get());
}

void Polygon::addNormals() {
    Points n;
    n.reserve(points.size());
    for (size_t i = 0; i < points.size(); i++) n.push_back(rt::create<col::Point>());
    int tris = int(idx ? idx->size() : points.size()) / 3;
    for (int t = 0; t < tris; t++) {
        size_t i0 = idx ? (*idx)[size_t(3 * t)] : size_t(3 * t);
        size_t i1 = idx ? (*idx)[size_t(3 * t + 1)] : size_t(3 * t + 1);
        size_t i2 = idx ? (*idx)[size_t(3 * t + 2)] : size_t(3 * t + 2);
        if (i0 >= points.size() || i1 >= points.size() || i2 >= points.size()) continue;
        const col::Point &p0 = *points[i0], &p1 = *points[i1], &p2 = *points[i2];
        // Cross product of two edges, left unnormalised: its length is twice the triangle's area,
        // which gives the weighting. Points (0,0,0), (1,0,0), (0,1,0) yield (0,0,1).
        double nx = (p1.y - p0.y) * (p2.z - p0.z) - (p1.z - p0.z) * (p2.y - p0.y);
        double ny = (p1.z - p0.z) * (p2.x - p0.x) - (p1.x - p0.x) * (p2.z - p0.z);
        double nz = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
        for (size_t i : {i0, i1, i2}) {
            n[i]->x += nx;
            n[i]->y += ny;
            n[i]->z += nz;
        }
    }
    for (auto& p : n) p->normalize();
    normals = std::move(n);
}

// Four points with indexes 0 1 2 2 1 3 become six points.
void Polygon::unindex() {
    if (!idx || points.size() == idx->size()) return;
    auto spread = [&](Points& list) {
        Points out;
        out.reserve(idx->size());
        for (uint16_t i : *idx) {
            const col::Point& p = *list[i < list.size() ? i : 0];
            // A new point per entry, since translate and scale edit in place: one shared by two
            // entries would be moved twice.
            out.push_back(rt::create<col::Point>(p.x, p.y, p.z));
        }
        list = std::move(out);
    };
    spread(points);
    if (normals) spread(*normals);
    if (colors) spread(*colors);
    if (uvs) {
        std::vector<rt::Ref<UV>> out;
        for (uint16_t i : *idx) out.push_back((*uvs)[i < uvs->size() ? i : 0]->clone());
        uvs = std::move(out);
    }
    // Goes last, as the copies above read it.
    idx.reset();
}

void Polygon::translate(double dx, double dy, double dz) {
    // Sphere takes this running sum off its points for normals and uses it as the collider's
    // centre.
    translatedX += dx, translatedY += dy, translatedZ += dz;
    for (auto& p : points) p->x += dx, p->y += dy, p->z += dz;
}

void Polygon::scale(double s) {
    scaled *= s;
    for (auto& p : points) p->x *= s, p->y *= s, p->z *= s;
}

}  // namespace h3d::prim

QV_REFLECT(h3d::prim::UV, "h3d.prim.UV") {
    b.constructor<double, double>();
    b.field("u", &h3d::prim::UV::u).field("v", &h3d::prim::UV::v);
}

QV_REFLECT(h3d::prim::Polygon, "h3d.prim.Polygon") {
    using P = h3d::prim::Polygon;
    b.field("scaled", &P::scaled);
    b.field("translatedX", &P::translatedX).field("translatedY", &P::translatedY).field("translatedZ", &P::translatedZ);
    b.method("addNormals", &P::addNormals);
    b.method("unindex", &P::unindex);
    b.method("translate", &P::translate);
    b.method("scale", &P::scale);
}
