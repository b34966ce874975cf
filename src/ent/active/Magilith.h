// The time stone (`ent.active.Magilith`): switched on and off by the level script. While on it
// glows and gives off rising motes (in 3D a pulsing flare on the model, which flashes and flickers
// out when switched off); its sound plays when its state changes, except within a second of its
// construction or of the script's "noSound". In 3D the ground around it is walkable at its height.
#pragma once

#include <functional>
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
namespace h3d::scene {
class Mesh;
}

namespace ent::active {

class Magilith : public Active {
    QV_CLASS(Magilith, Active)
public:
    struct Mote {
        rt::Ref<h2d::BatchElement> p;
        double dy = 0, lifetime = 0;
    };
    double t = 0;  // wall-clock seconds: a change is silent until one second after it
    rt::Ref<h3d::scene::Mesh> flare;  // the model's part "flare" (3D)
    double alpha = 0;                  // the flare's target opacity
    double cpt = 0;
    rt::Ref<h3d::parts::Particles> P;  // the 3D motes, made at the first step
    rt::Ref<h2d::SpriteBatch> s;
    rt::Ref<h2d::Tile> tile;
    std::vector<Mote> parts;
    int32_t sounds = 0;  // state changes heard, for tests

    // The wall clock in seconds (tests replace it).
    static std::function<double()> clock;

    Magilith();
    ~Magilith() override;
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void activate(bool a) override;
    void update(double dt) override;
    void remove() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void updateParts(double dt);
    // The flare's opacity (0 without a flare).
    double flareAlpha() const;
    void setFlareAlpha(double a);

private:
    void updateFlare(double dt);
    void updateParts3d(double dt);
};

}  // namespace ent::active
