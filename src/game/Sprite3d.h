// Stand-in for the 3D model sprite until the 3D model sprites land: a sprite of the Futur era over
// an empty 3D object (the model's root), with the fields the entities read. It loads no model, has no
// 2D animation node and answers its screen position from its position in tiles.
#pragma once

#include "game/Sprite.h"

namespace h3d {
namespace col {
class Bounds;
}
namespace scene {
class Object;
}
}  // namespace h3d

class Sprite3d : public Sprite {
    QV_CLASS(Sprite3d, Sprite)
public:
    rt::Ref<h3d::scene::Object> obj;  // the model's root
    double ray = 0;
    bool isFx = false;
    bool lockRotate = false;
    bool enableWeapon = false;

    Sprite3d();
    ~Sprite3d() override;
    void construct(const ent::EntityKind& kind);
    void init() override;
    // The model's bounds in world units (the stand-in's: a unit box standing on the position).
    rt::Ref<h3d::col::Bounds> getBounds();
    rt::Ref<h3d::Vector> getScreenPos(double dx = 0, double dy = 0, double dz = 0) override;
};
