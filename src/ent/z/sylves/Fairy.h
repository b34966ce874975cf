// The fairy the hero sends out with the "Fairy" power in the present: the player steers it with
// the axes while the camera follows it; it flies through dragons and runners. Reaching a forest
// dragon charms it (the dragon glows and, on attack, breathes a fan of fire below it); attack,
// confirm or cancel while it flies calls it back. The camera then returns to the hero, who is
// unlocked half a second later.
#pragma once

#include "ent/Entity.h"

namespace ent::z::sylves {

class SDragon;

class Fairy : public Entity {
    QV_CLASS(Fairy, Entity)
public:
    double xAcc = 0, yAcc = 0;
    double time = 0;
    bool hide = false;
    bool immobile = false;
    bool fear = false;

    void construct(bool immobile, double x, double y);
    void update(double dt) override;
    // Leaves the world and tells the level script ("ambientFairy" with false), once.
    void remove() override;
    bool collideWith(Entity* other) override;
    void backToHero();

    // Whether an evil spirit is playing its death: the camera waits for it.
    static bool spiritDying(Game* g);

private:
    void charm(SDragon* dragon);
    bool hookCalled_ = false;
};

}  // namespace ent::z::sylves
