/*
 * Builds a latitude and longitude grid of points with triangle indexes, and takes normals and
 * collider from the sphere's shape rather than from its triangles. addUVs relies on the grid order
 * construct lays down, so it must run before unindex.
 */
#include "h3d/prim/Sphere.h"

#include <cmath>
#include <numbers>

#include "h3d/Engine.h"
#include "h3d/col/Sphere.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace h3d::prim {

void Sphere::construct(double r, int sw, int sh) {
    ray = r, segsW = sw, segsH = sh;
    Points pts;
    std::vector<uint16_t> idx;
    const double dp = std::numbers::pi * 2 / sw;
    for (int y = 0; y <= sh; y++) {
        double t = double(y) / sh * std::numbers::pi;
        double st = std::sin(t), pz = std::cos(t);
        double p = 0;
        // Both ends of a row are emitted, at angles 0 and 2 pi, so the seam has two vertices for
        // its two u values. With 8 sectors and 6 bands that makes 9 * 7 = 63 points.
        for (int x = 0; x <= sw; x++) {
            pts.push_back(rt::create<col::Point>(st * std::cos(p) * r, st * std::sin(p) * r, pz * r));
            p += dp;  // accumulated, as the points of a row are laid out
        }
    }
    // Indexes are 16-bit, so the grid must stay within 65536 points.
    auto v = [sw](int x, int y) { return uint16_t(x + y * (sw + 1)); };
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++) {
            // The pole bands drop the triangle that has two corners on the pole: 8 sectors by 6
            // bands give 80 triangles.
            if (y != 0) idx.insert(idx.end(), {v(x + 1, y), v(x, y), v(x + 1, y + 1)});
            if (y != sh - 1) idx.insert(idx.end(), {v(x, y), v(x, y + 1), v(x + 1, y + 1)});
        }
    Super::construct(std::move(pts), std::move(idx));
}

void Sphere::addNormals() {
    // Copies, not the points themselves: a later translate or scale of the points must not move
    // the normals, and a sphere of any radius gets unit normals.
    Points n;
    for (auto& p : points) {
        auto q = rt::create<col::Point>(p->x - translatedX, p->y - translatedY, p->z - translatedZ);
        q->normalize();
        n.push_back(q);
    }
    normals = std::move(n);
}

// u falls from 1 to 0 as the angle grows; v goes from 0 at the +z pole to 1 at the other.
void Sphere::addUVs() {
    std::vector<rt::Ref<UV>> list;
    for (int y = 0; y <= segsH; y++)
        for (int x = 0; x <= segsW; x++) list.push_back(rt::create<UV>(1 - double(x) / segsW, double(y) / segsH));
    uvs = std::move(list);
}

hxd::IRef<col::Collider> Sphere::getCollider() {
    auto s = rt::create<col::Sphere>(translatedX, translatedY, translatedZ, ray * scaled);
    return hxd::IRef<col::Collider>(s.get());
}

rt::Ref<Sphere> Sphere::defaultUnitSphere() {
    Engine* engine = Engine::CURRENT.get();
    rt::ClassInfo* key = &Sphere::staticClass();
    if (engine)
        if (auto s = engine->getResource(key).cast<Sphere>()) return s;
    // Without an engine each call builds a new sphere; with one, callers share it, so moving its
    // points affects them all.
    auto s = rt::create<Sphere>(1.0, 16, 16);
    s->addNormals();
    s->addUVs();
    if (engine) engine->setResource(rt::Ref<rt::Object>(key), s);
    return s;
}

}  // namespace h3d::prim

QV_REFLECT(h3d::prim::Sphere, "h3d.prim.Sphere") {
    using S = h3d::prim::Sphere;
    b.constructor<double, int, int>();
    b.field("ray", &S::ray).field("segsH", &S::segsH).field("segsW", &S::segsW);
    b.method("addUVs", &S::addUVs);
}
