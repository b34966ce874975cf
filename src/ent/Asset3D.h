// A decoration of a 3D level that lives as an entity rather than as merged geometry (`ent.Asset3D`):
// its sprite shows the object's model, whose named parts are dressed when it is made (fluttering
// flags, animated flames, blended clouds, a portal at rest, a swaying bark); the large buildings of
// the capital cull their parts one by one.
#pragma once

#include <map>

#include "ent/Entity.h"

namespace h3d {
class Vector;
}
namespace h3d::col {
class Bounds;
}
namespace h3d::scene {
class Object;
}
namespace hxd::res {
class Resource;
}

namespace ent {

class Asset3D : public Entity {
    QV_CLASS(Asset3D, Entity)
public:
    rt::Ref<hxd::res::Resource> res;
    bool customCull = false;
    // Culling boxes of the model's parts by name (the first part of a name gives the box).
    std::optional<std::map<rt::String, rt::Ref<h3d::col::Bounds>>> bounds;
    rt::Ref<h3d::Vector> tmpVect;

    void construct(const rt::Ref<hxd::res::Resource>& res, double x, double y, double rotation, double scale);
    // Always a 3D model sprite: the entity belongs to the 3D levels, whatever the era.
    void init() override;
    void update(double dt) override;
    // Dresses a model subtree by its parts' names (children first).
    void initRec(h3d::scene::Object& obj);
    // Shows or culls each named part of the subtree by its box, bent as the level bends it.
    void cullRec(h3d::scene::Object& obj);

    // Whether the flame of a candle at (x, y) is taken away: a fixed choice per place, for models
    // whose file name (not path) begins with "candle".
    static bool dropsFlame(double x, double y, const rt::String& modelPath);
};

}  // namespace ent
