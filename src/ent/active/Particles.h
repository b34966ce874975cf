// The particle fountain (`ent.active.Particles`): an invisible object of the 3D levels whose 3D
// sprite is a particle group; its level value configures the emission (rate, direction, spread,
// gravity, speed, lifetime, fade, size, image), the missing fields written back with their
// defaults. "coldStart" runs it ahead; `stop` lets the last particles die and then removes it.
#pragma once

#include "ent/active/Active.h"

namespace h3d::parts {
class Particles;
}

namespace ent::active {

class Particles : public Active {
    QV_CLASS(Particles, Active)
public:
    // The parameters, read once from the value record (which keeps them, defaults written).
    struct Params {
        double angle = 0.25, emit = 1, fade = 1, g = 1, power = 1, ray = 1, size = 1, speed = 1, time = 1;
        bool rot = false, water = false;
    };

    rt::Ref<h3d::parts::Particles> parts;  // null in a 2D level: nothing is drawn nor emitted
    rt::Value params;
    Params p;
    double emitCount = 0;
    bool doEmit = false;
    int32_t emitted = 0;  // particles emitted so far (also counted without a particle group)

    Particles();
    ~Particles() override;
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void stop();

protected:
    void releaseCallbacks() override;

private:
    void emitOne();
    void moveParticles(double dt);
};

}  // namespace ent::active
