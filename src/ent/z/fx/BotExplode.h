// A destroyed robot's debris (`ent.z.fx.BotExplode`): its debris model broken into its meshes,
// which fly off away from the killer (or anywhere without one), bounce on the floor keeping 70 %
// of their speed, spin and fade out over 800 to 1200 steps.
#pragma once

#include <vector>

#include "h3d/scene/Object.h"
#include "rt/Object.h"

class Game;
namespace ent {
class Entity;
}

namespace ent::z::fx {

class BotExplode : public rt::Object {
    QV_CLASS(BotExplode, rt::Object)
public:
    struct Piece {
        rt::Ref<h3d::scene::Object> m;
        double vx = 0, vy = 0, vz = 0;
        double rx = 0, ry = 0, rz = 0;
        double alpha = 2;
        double floor = 0.05;
    };
    Game* game = nullptr;
    std::vector<Piece> meshes;

    // `model` is the debris entity (its sprite holds the model); `killer` may be null.
    void construct(const rt::Ref<Entity>& model, const rt::Ref<Entity>& killer);
    // One step of every piece; false once none is left.
    bool step(double dt);
    // One piece's step: gravity, move, bounce on its floor.
    static void move(Piece& p, double& x, double& y, double& z, double dt);
};

}  // namespace ent::z::fx
