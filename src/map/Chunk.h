// A block of 64 x 64 cells of a 3D level: its static geometry merged into a few growable
// primitives (soil, cliffs, repeated cliff walls, water, underwater floor and tree tops, one per
// object material), drawn in a few calls and culled as a whole.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Object.h"

namespace h3d::col {
class Bounds;
}
namespace h3d::mat {
class Texture;
}
namespace h3d::prim {
class BigPrimitive;
}
namespace h3d::scene {
class CustomObject;
class Mesh;
class Object;
}  // namespace h3d::scene
namespace ent {
class Entity;
}

namespace map {
namespace fx {
class SoilShader;
}

class Chunk : public rt::Object {
    QV_CLASS(Chunk, rt::Object)
public:
    static constexpr int SIZE = 64;

    int32_t x = 0, y = 0;
    rt::Ref<h3d::scene::Object> root;
    rt::Ref<h3d::col::Bounds> bounds;
    rt::Ref<h3d::scene::CustomObject> soil, cliff, cliffRepeats;
    rt::Ref<h3d::scene::Mesh> water;
    std::vector<rt::Ref<ent::Entity>> entities;
    std::vector<rt::Ref<h3d::scene::Mesh>> meshes;
    rt::Ref<h3d::prim::BigPrimitive> iprim, wprim, cprim, sprim, tprim;
    std::vector<rt::Ref<h3d::prim::BigPrimitive>> oprims;  // by object material key
    std::vector<rt::Ref<h3d::prim::BigPrimitive>> soils;   // by ground texture atlas
    std::vector<rt::Ref<h3d::scene::CustomObject>> soilsObjects;

    Chunk();
    ~Chunk() override;
    void construct();
    void allocSoils(const rt::Ref<fx::SoilShader>& soilShader, const rt::Ref<fx::SoilShader>& cliffShader);
    void markSoils(const rt::Ref<h3d::mat::Texture>& tex);
    rt::Ref<Chunk> clone();
    void dispose();
    // Whether a primitive holds no triangle (null counts as empty).
    static bool isEmpty(h3d::prim::BigPrimitive* p);
};

}  // namespace map
