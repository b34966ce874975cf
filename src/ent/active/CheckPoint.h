// The checkpoint (`ent.active.CheckPoint`): the level's one active save point. Walking into an
// inactive one switches the others of the level off, records the cell, saves the game with the
// hero on its spot and, once per game, explains saving. It shows its state with its animation, a
// pulsing light and a stream of rising points.
#pragma once

#include <vector>

#include "ent/active/Active.h"

namespace h2d {
class BatchElement;
class SpriteBatch;
class Tile;
}  // namespace h2d
namespace h3d::parts {
class Particles;
}

namespace ent::active {

class CheckPoint : public Active {
    QV_CLASS(CheckPoint, Active)
public:
    struct Part {
        rt::Ref<h2d::BatchElement> bmp;
        double speed = 0, dy = 0;
    };
    rt::Ref<Sprite> light;
    double cpt = 0;
    rt::Ref<h2d::SpriteBatch> s;
    rt::Ref<h2d::Tile> t;
    std::vector<Part> parts;
    rt::Ref<h3d::parts::Particles> parts3d;  // the 3D levels' particles, made at the first step
    double wait = 0;  // steps without new 3D particles after an activation

    CheckPoint();
    ~CheckPoint() override;
    void construct(const rt::String& id, double x, double y);
    void init() override;
    void update(double dt) override;
    void remove() override;
    void activate(bool a) override;

    void setLight();
    // Records the cell, saves the game with the hero on the checkpoint and plays the save sound.
    void checkPoint();
    void updateParts(double dt);

private:
    void updateParts3d(double dt);
    // Restarts the activation flash drawn on the model's material "impact".
    void impactFlash();
};

}  // namespace ent::active
