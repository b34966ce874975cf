// The time stone (`ent.active.Magilith`): switched on and off by the level script. While on it
// glows and gives off rising motes; its sound plays when its state changes, except within a second
// of its construction or of the script's "noSound".
#pragma once

#include <functional>
#include <vector>

#include "ent/active/Active.h"

namespace h2d {
class BatchElement;
class SpriteBatch;
class Tile;
}  // namespace h2d

namespace ent::active {

class Magilith : public Active {
    QV_CLASS(Magilith, Active)
public:
    struct Mote {
        rt::Ref<h2d::BatchElement> p;
        double dy = 0, lifetime = 0;
    };
    double t = 0;  // wall-clock seconds: a change is silent until one second after it
    double alpha = 0;
    double cpt = 0;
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
};

}  // namespace ent::active
