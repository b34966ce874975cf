/*
 * Builds a box from eight shared corners and twelve triangles, and can split it into unshared
 * vertices so that each face gets its own texture coordinates. The triangle order set at
 * construction is a contract with the coordinate table, which is matched to it by position. The
 * stored sizes are the unscaled ones; the collider combines them with the translation and scale
 * kept by the base class.
 */
#include "h3d/prim/Cube.h"

#include "h3d/Engine.h"
#include "h3d/col/Bounds.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace h3d::prim {

void Cube::construct(double x, double y, double z, bool centered) {
    Points p;
    const double corners[8][3] = {{0, 0, 0}, {x, 0, 0}, {0, y, 0}, {0, 0, z}, {x, y, 0}, {x, 0, z}, {0, y, z}, {x, y, z}};
    for (auto& c : corners) p.push_back(rt::create<col::Point>(c[0], c[1], c[2]));
    // Each row of three belongs to two triangles per face pair; reordering them means reordering
    // the table in addUniformUVs as well.
    std::vector<uint16_t> idx = {0, 1, 5, 0, 5, 3, 1, 4, 7, 1, 7, 5, 3, 5, 7, 3, 7, 6,
                                 0, 6, 2, 0, 3, 6, 2, 7, 4, 2, 6, 7, 0, 4, 1, 0, 2, 4};
    Super::construct(std::move(p), std::move(idx));
    sizeX = x, sizeY = y, sizeZ = z;
    if (centered) translate(-x * 0.5, -y * 0.5, -z * 0.5);
}

void Cube::addUniformUVs(double scale) {
    // A shared corner can hold only one coordinate pair, so the 36 separate vertices must exist
    // before the list is assigned.
    unindex();
    const double x = sizeX, y = sizeY, z = sizeZ;
    // Per triangle, the (u, v) of its three corners.
    const double t[12][6] = {{x, z, 0, z, 0, 0}, {x, z, 0, 0, x, 0}, {y, z, 0, z, 0, 0}, {y, z, 0, 0, y, 0},
                             {x, y, 0, y, 0, 0}, {x, y, 0, 0, x, 0}, {0, z, y, 0, y, z}, {0, z, 0, 0, y, 0},
                             {0, z, x, 0, x, z}, {0, z, 0, 0, x, 0}, {0, y, x, 0, x, y}, {0, y, 0, 0, x, 0}};
    std::vector<rt::Ref<UV>> list;
    // For a 2 by 1 by 1 box at scale 0.5, the first triangle gets (1, 0.5), (0, 0.5) and (0, 0).
    for (auto& tri : t)
        for (int k = 0; k < 3; k++) list.push_back(rt::create<UV>(tri[2 * k] * scale, tri[2 * k + 1] * scale));
    uvs = std::move(list);
}

// The box is computed at the time of the call, so a collider obtained earlier does not follow
// later moves.
hxd::IRef<col::Collider> Cube::getCollider() {
    auto b = rt::create<col::Bounds>();
    b->xMin = translatedX, b->yMin = translatedY, b->zMin = translatedZ;
    b->xMax = translatedX + sizeX * scaled;
    b->yMax = translatedY + sizeY * scaled;
    b->zMax = translatedZ + sizeZ * scaled;
    return hxd::IRef<col::Collider>(b.get());
}

rt::Ref<Cube> Cube::defaultUnitCube() {
    Engine* engine = Engine::CURRENT.get();
    // The class object serves as the key, giving one cube per engine. Without an engine nothing is
    // cached and each call builds a new one.
    rt::ClassInfo* key = &Cube::staticClass();
    if (engine)
        if (auto c = engine->getResource(key).cast<Cube>()) return c;
    auto c = rt::create<Cube>();
    c->addNormals();  // on the 8 shared corners: smooth normals pointing out between faces
    c->addUniformUVs(1);
    if (engine) engine->setResource(rt::Ref<rt::Object>(key), c);
    return c;
}

}  // namespace h3d::prim

QV_REFLECT(h3d::prim::Cube, "h3d.prim.Cube") {
    using C = h3d::prim::Cube;
    b.constructor<double, double, double, bool>();
    b.field("sizeX", &C::sizeX).field("sizeY", &C::sizeY).field("sizeZ", &C::sizeZ);
    b.method("addUniformUVs", &C::addUniformUVs);
}
